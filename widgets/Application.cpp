#include "widgets/Application.h"

#include "widgets/Dialogs.h"

#include <exception>

namespace mosaikon {

MosaikonApplication::MosaikonApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool MosaikonApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowExceptionMessage(QString());
    }
    return false;
}

void ShowExceptionMessage(const QString& message) {
    // The box belongs to the window the user works in: the modal dialog that is running,
    // else the active window. (Right after another box the window system may not yet have
    // passed the activation back, or may have passed it to the window under the dialog.)
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    ShowErrorMessage(owner, message, QApplication::applicationName());
}

} // namespace mosaikon
