// How long the studio takes from a change of a choice to the new output picture on screen:
// the control is changed as a user's click changes it, the road runs on the studio's worker,
// and the time ends when the window has laid out the new pictures and painted them. Runs on
// Qt's offscreen platform.
#include "app/studio/StudioWindow.h"

#include "app/ViewWindow.h"
#include "app/studio/CharsetView.h"
#include "palette/PaletteModel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSpinBox>

#include <benchmark/benchmark.h>

#include <memory>

namespace mosaikon {
namespace {

// The studio on a photograph with the default choices (reduced by merging), shown.
std::unique_ptr<StudioWindow> OpenStudio(const char* photo) {
    auto studio = std::make_unique<StudioWindow>();
    studio->setAttribute(Qt::WA_DeleteOnClose, false);
    studio->resize(1280, 820);
    studio->show();
    StudioStart start;
    start.pictureFile = QStringLiteral(MOSAIKON_PHOTOS_DIR "/%1.png").arg(QLatin1String(photo));
    start.choices.palette = VicePreset();
    studio->Begin(start);
    while (studio->Stale() || studio->Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return studio;
}

// Waits for the output of the change just made, and its paint.
void AwaitOutput(StudioWindow& studio, int shownBefore) {
    while (studio.OutputsShown() == shownBefore)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    studio.Canvas->repaint();
}

// Each change flips between two values, so that every iteration runs the road again.
void Measure(benchmark::State& state, const char* photo,
             void (*change)(StudioWindow& studio, bool flip)) {
    auto studio = OpenStudio(photo);
    bool flip = false;
    for (auto _ : state) {
        const int shown = studio->OutputsShown();
        flip = !flip;
        change(*studio, flip);
        AwaitOutput(*studio, shown);
    }
    // Let the figures of the last run come in before the window goes.
    while (studio->Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.counters["chars"] = studio->Shown()->image.GetCharCount();
}

void BM_StudioLimit(benchmark::State& state, const char* photo) {
    Measure(state, photo,
            [](StudioWindow& s, bool flip) { s.LimitBox->setValue(flip ? 128 : 136); });
}
void BM_StudioSharedColour(benchmark::State& state, const char* photo) {
    Measure(state, photo,
            [](StudioWindow& s, bool flip) { emit s.RegisterRows[0]->Picked(flip ? 0 : 6); });
}
void BM_StudioDithering(benchmark::State& state, const char* photo) {
    Measure(state, photo, [](StudioWindow& s, bool flip) {
        s.DitherBox->setCurrentIndex(
            static_cast<int>(flip ? DitherMethod::FloydSteinberg : DitherMethod::None));
    });
}
void BM_StudioOffset(benchmark::State& state, const char* photo) {
    Measure(state, photo, [](StudioWindow& s, bool flip) {
        s.FitButton->setChecked(!flip);
        s.OriginalButton->setChecked(flip);
    });
}

BENCHMARK_CAPTURE(BM_StudioLimit, coffee, "coffee")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StudioLimit, chelsea, "chelsea")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StudioSharedColour, coffee, "coffee")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StudioSharedColour, chelsea, "chelsea")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StudioDithering, coffee, "coffee")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StudioDithering, chelsea, "chelsea")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StudioOffset, coffee, "coffee")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace mosaikon

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
