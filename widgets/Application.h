// The application object: Qt's, with an exception that escapes an event handler shown in
// the standard exception box while the message loop goes on.
#pragma once

#include <QApplication>

namespace mosaikon {

class MosaikonApplication : public QApplication {
    Q_OBJECT

public:
    MosaikonApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The standard exception box: the exception's message under the application's title.
void ShowExceptionMessage(const QString& message);

} // namespace mosaikon
