// Not a test: starts the program's windows exactly as the program does and prints how many
// milliseconds passed from MOSAIKON_PROBE_T0 (nanoseconds since the epoch, taken by the
// caller just before starting the process) to the main window's first paint, then quits.
#include "app/AppWindows.h"
#include "app/Main.h"
#include "widgets/Application.h"
#include "widgets/Fonts.h"

#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            const char* t0 = std::getenv("MOSAIKON_PROBE_T0");
            const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
            if (t0)
                std::printf("%.1f\n", static_cast<double>(now - std::atoll(t0)) / 1e6);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

int main(int argc, char** argv) {
    using namespace mosaikon;
    // Settings of this run's own, never the user's.
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    MosaikonApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MOSAIKON"));
    QGuiApplication::setDesktopFileName(QStringLiteral("mosaikon"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    RegisterTahomaFallback();
    AppWindows windows;
    FirstPaint probe;
    windows.Form1->installEventFilter(&probe);
    windows.Form1->show();
    QApplication::exec();
    return 0;
}
