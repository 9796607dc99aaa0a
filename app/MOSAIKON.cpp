// The start-up module: the application object, the four windows in their order, the
// message loop. The run ends with exit code 0, also after a start-up failure was shown.
#include "app/AppWindows.h"
#include "app/Main.h"
#include "app/StartOptions.h"
#include "app/StartRequest.h"
#include "widgets/Application.h"
#include "widgets/FailureMessages.h"
#include "widgets/Fonts.h"

#include <QString>
#include <QTimer>

#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace mosaikon;
    // An option answered here, such as one that only prints to std::cout, ends the run before the
    // application object exists.
    if (const auto answered = AnswerStartOptions(argc, argv, std::cout))
        return *answered;
    const StartRequest request = ParseStartRequest(std::vector<std::string>(argv + 1, argv + argc));
    if (request.kind == StartRequest::Kind::UsageError) {
        std::cerr << kGuiProgramName << ": " << request.message << '\n' << GuiUsageLine() << '\n';
        return 2;
    }
    // Made outside the try block, so that it is still alive when a handler below shows its
    // message.
    MosaikonApplication app(argc, argv);
    try {
        QApplication::setApplicationName(QStringLiteral("MOSAIKON"));
        QGuiApplication::setDesktopFileName(QStringLiteral("mosaikon"));
        QApplication::setStyle(QStringLiteral("Fusion"));
        RegisterTahomaFallback();
        // Declared after the application object and inside the block, so the windows are gone
        // before the application is, and before a handler runs.
        AppWindows windows;
        windows.Form1->show();
        // What the command line asks for, once the main window is up.
        QTimer::singleShot(0, windows.Form1, [&windows, &request] {
            // The lambda holds references to windows and request; they stay valid because it runs
            // inside exec(), which returns before either is destroyed.
            const QString picture = QString::fromLocal8Bit(request.picture.c_str());
            if (request.kind == StartRequest::Kind::Picture) {
                windows.Form1->LoadPictureFile(picture, kAllFilesFilterIndex);
            } else if (request.kind == StartRequest::Kind::Studio) {
                // Set by StudioStartFor. The failure is reported only after show(), so that the
                // message has a visible parent, and before Begin starts the work.
                bool paletteFailure = false;
                const StudioStart start = StudioStartFor(request, paletteFailure);
                auto* studio = new StudioWindow(windows.Form1);
                studio->show();
                if (paletteFailure)
                    ShowFileFailure(studio, QStringLiteral("Can't load selected palette!"),
                                    QStringLiteral("Load error:"));
                studio->Begin(start);
            } else if (request.kind == StartRequest::Kind::Project) {
                auto* studio = new StudioWindow(windows.Form1);
                studio->show();
                studio->OpenProject(picture);
            }
        });
        // The result of exec() is dropped, since the exit code does not depend on it.
        QApplication::exec();
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        // Catches what is not a std::exception; there is no text to pass on, so the message gets a
        // null string.
        ShowExceptionMessage(QString());
    }
    return 0;
}
