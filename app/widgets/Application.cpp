#include "app/widgets/Application.h"

#include "app/widgets/Dialogs.h"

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
    // The box belongs to the window the user works in: the active one, or while none is
    // active (the window system may not have passed the activation back yet after another
    // box), the modal dialog that is running.
    QWidget* owner = QApplication::activeWindow();
    if (!owner)
        owner = QApplication::activeModalWidget();
    ShowErrorMessage(owner, message, QApplication::applicationName());
}

} // namespace mosaikon
