// The start-up module: the application object, the four windows in their order, the
// message loop. The run ends with exit code 0, also after a start-up failure was shown.
#include "app/AppWindows.h"
#include "app/Main.h"
#include "app/StartOptions.h"
#include "app/widgets/Application.h"
#include "app/widgets/Fonts.h"

#include <QIcon>
#include <QString>

#include <exception>
#include <iostream>
#include <memory>

int main(int argc, char** argv) {
    using namespace mosaikon;
    if (const auto answered = AnswerStartOptions(argc, argv, std::cout))
        return *answered;
    MosaikonApplication app(argc, argv);
    try {
        QApplication::setApplicationName(QStringLiteral("MOSAIKON"));
        QGuiApplication::setDesktopFileName(QStringLiteral("mosaikon"));
        QApplication::setStyle(QStringLiteral("Fusion"));
        RegisterTahomaFallback();
        AppWindows windows;
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/mosaikon/mosaikon.png")));
        windows.Form1->show();
        QApplication::exec();
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowExceptionMessage(QString());
    }
    return 0;
}
