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
    ShowErrorMessage(QApplication::activeWindow(), message, QApplication::applicationName());
}

} // namespace mosaikon
