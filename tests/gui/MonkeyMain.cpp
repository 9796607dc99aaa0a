// The monkey as a program: gui_monkey [--events N] [--seconds S] [--seed N] [--heavy]
// [--no-grid] [--studio] [--watchdog S]. Without --seed it takes a fresh one. It prints the seed
// first (so that a crash can be replayed) and the number of events at the end; the exit
// status is 0 when nothing broke, 1 on a fault, 2 on a usage error.
#include "Monkey.h"

#include "widgets/Application.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

bool ParseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out >= 0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace mosaikon;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings of this run's own, never the user's.
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));

    monkey::Options options;
    options.seed = std::random_device{}();
    options.seed = options.seed << 32 | std::random_device{}();
    options.photosDir = QStringLiteral(MOSAIKON_PHOTOS_DIR);
    options.hostileDir = QStringLiteral(MOSAIKON_HOSTILE_DIR);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        double value = 0;
        const bool hasValue = i + 1 < argc && ParseNumber(argv[i + 1], value);
        if (arg == "--heavy") {
            options.heavyFiles = true;
        } else if (arg == "--studio") {
            options.studio = true;
        } else if (arg == "--no-grid") {
            options.avoidGrid = true;
        } else if (arg == "--seed" && i + 1 < argc) {
            char* end = nullptr;
            options.seed = std::strtoull(argv[++i], &end, 10);
            if (*end != '\0') {
                std::fprintf(stderr, "gui_monkey: bad seed %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--events" && hasValue) {
            options.maxEvents = static_cast<long long>(value);
            ++i;
        } else if (arg == "--seconds" && hasValue) {
            options.seconds = value;
            ++i;
        } else if (arg == "--watchdog" && hasValue && value >= 1) {
            options.watchdogSeconds = static_cast<int>(value);
            ++i;
        } else {
            std::fprintf(stderr,
                         "usage: gui_monkey [--events N] [--seconds S] [--seed N] [--heavy] "
                         "[--no-grid] [--studio] [--watchdog S]\n");
            return 2;
        }
    }
    if (options.maxEvents == 0 && options.seconds == 0)
        options.maxEvents = 1000;

    std::printf("monkey: seed %llu\n", static_cast<unsigned long long>(options.seed));
    std::fflush(stdout);

    MosaikonApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MOSAIKON"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    const monkey::Result result = monkey::Run(options);
    std::printf("monkey: %lld events (%lld on the studio, %lld in its edit mode), seed %llu: %s\n",
                result.events, result.studioEvents, result.editEvents,
                static_cast<unsigned long long>(options.seed),
                result.ok ? "nothing broke" : qPrintable(QStringLiteral("FAULT: ") + result.fault));
    return result.ok ? 0 : 1;
}
