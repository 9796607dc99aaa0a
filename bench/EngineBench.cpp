// Timings of the engine's steps: loading a photograph into the pane, and from Process on
// the 320 x 200 photographs to the PRG bytes.
#include "charimage/BestLogo.h"
#include "charimage/CellConversion.h"
#include "charimage/CellInfo.h"
#include "charimage/CharsetCluster.h"
#include "charimage/RegisterSearch.h"
#include "charimage/ViewGeometry.h"
#include "formats/BmpFile.h"
#include "load/InputPicture.h"
#include "palette/PaletteModel.h"
#include "reduce/Dithering.h"
#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"
#include "tests/support/PpmFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace mosaikon {
namespace {

const Picture& Photo(const char* name) {
    static std::array<std::pair<std::string, Picture>, 16> cache;
    for (auto& [key, picture] : cache) {
        if (key == name)
            return picture;
        if (key.empty()) {
            auto loaded =
                testing::ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/" + name + "-320x200.ppm");
            if (!loaded) {
                std::fprintf(stderr, "cannot read photo %s\n", name);
                std::exit(1);
            }
            key = name;
            picture = std::move(*loaded);
            return picture;
        }
    }
    std::abort();
}

struct Converted {
    Picture work;
    RegisterChoice registers;
    C64CharImage image;
    Picture output;
};

// Process and Convert with the given options; the character image before any Reduce.
Converted ConvertPhoto(const char* name, int dithering, int brightness) {
    Converted c;
    const PixelCounts counts =
        ReduceColors(Photo(name), c.work, VicePreset(), dithering, brightness);
    c.registers = ChooseRegisterColors(counts);
    Convert(c.work, VicePreset(), c.registers, kResolutionMultiHires, c.image, c.output);
    return c;
}

void BM_ReduceColors(benchmark::State& state) {
    const int dithering = static_cast<int>(state.range(0));
    const int brightness =
        dithering == kDitherStevensonArce ? kBrightnessReduced : kBrightnessNormal;
    Picture work;
    for (auto _ : state) {
        PixelCounts counts =
            ReduceColors(Photo("coffee"), work, VicePreset(), dithering, brightness);
        benchmark::DoNotOptimize(counts);
    }
    state.SetLabel(dithering == kDitherStevensonArce ? "coffee, Stev. Arce" : "coffee, None");
}
BENCHMARK(BM_ReduceColors)
    ->Arg(kDitherNone)
    ->Arg(kDitherStevensonArce)
    ->Unit(benchmark::kMillisecond);

void BM_Convert(benchmark::State& state) {
    Converted c = ConvertPhoto("coffee", kDitherStevensonArce, kBrightnessReduced);
    for (auto _ : state) {
        Convert(c.work, VicePreset(), c.registers, kResolutionMultiHires, c.image, c.output);
        benchmark::DoNotOptimize(c.image.CharCount);
    }
    state.counters["chars"] = c.image.GetCharCount();
    state.SetLabel("coffee, Stev. Arce, Multi+hires");
}
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond);

// The Reduce button from the photo with the most characters (chelsea, Stev. Arce) to 128.
void BM_ReduceToFit128(benchmark::State& state) {
    const Converted c = ConvertPhoto("chelsea", kDitherStevensonArce, kBrightnessReduced);
    C64CharImage image;
    for (auto _ : state) {
        image = c.image; // a copy of about 17 KB, small beside the merging
        image.SetMaxChars(128);
        benchmark::DoNotOptimize(ReduceToFit(image, 128));
    }
    state.counters["chars_before"] = c.image.GetCharCount();
    state.counters["chars_after"] = image.GetCharCount();
    state.SetLabel("chelsea, Stev. Arce, Multi+hires");
}
BENCHMARK(BM_ReduceToFit128)->Unit(benchmark::kMillisecond);

// A picture of random colours: every cell needs a character of its own.
const Picture& NoisePicture() {
    static const Picture noise = [] {
        Picture p;
        std::uint32_t state = 12345;
        for (std::uint32_t& pixel : p.pixels) {
            state = state * 1664525u + 1013904223u;
            pixel = state >> 8;
        }
        return p;
    }();
    return noise;
}

// The cluster Reduce to 128 characters, against the input picture, at the default structure
// weight and (Colour variants) by colour alone.
void ClusterToFit128(benchmark::State& state, const char* photo, double structureWeight) {
    const Picture& input = photo == nullptr ? NoisePicture() : Photo(photo);
    Converted c;
    const PixelCounts counts =
        ReduceColors(input, c.work, VicePreset(), kDitherStevensonArce, kBrightnessReduced);
    c.registers = ChooseRegisterColors(counts);
    Convert(c.work, VicePreset(), c.registers, kResolutionMultiHires, c.image, c.output);
    C64CharImage image;
    for (auto _ : state) {
        image = c.image;
        image.SetMaxChars(128);
        benchmark::DoNotOptimize(ClusterToFit(image, input, VicePreset(), structureWeight));
    }
    state.counters["chars_before"] = c.image.GetCharCount();
    state.counters["chars_after"] = image.GetCharCount();
    state.SetLabel(std::string(photo == nullptr ? "random pixels" : photo) +
                   ", Stev. Arce, Multi+hires");
}
void BM_ClusterToFit128(benchmark::State& state, const char* photo) {
    ClusterToFit128(state, photo, kDefaultStructureWeight);
}
void BM_ClusterToFit128Colour(benchmark::State& state, const char* photo) {
    ClusterToFit128(state, photo, 0.0);
}
BENCHMARK_CAPTURE(BM_ClusterToFit128, chelsea, "chelsea")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClusterToFit128, coffee, "coffee")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClusterToFit128, noise, nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClusterToFit128Colour, chelsea, "chelsea")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClusterToFit128Colour, noise, nullptr)->Unit(benchmark::kMillisecond);

// Process by each further method (full strength, Normal match; Stevenson-Arce with the
// perceptual match, which goes the general way).
void BM_ReduceColorsWith(benchmark::State& state) {
    const auto method = static_cast<DitherMethod>(state.range(0));
    const int match = state.range(1);
    Picture work;
    for (auto _ : state) {
        PixelCounts counts =
            ReduceColorsWith(Photo("coffee"), work, VicePreset(), {method, 100, match});
        benchmark::DoNotOptimize(counts);
    }
    state.SetLabel(std::string("coffee, ") + DitherMethodName(method) +
                   (match == kBrightnessPerceptual ? ", perceptual" : ", normal"));
}
BENCHMARK(BM_ReduceColorsWith)
    ->Args({static_cast<int>(DitherMethod::FloydSteinberg), kBrightnessNormal})
    ->Args({static_cast<int>(DitherMethod::Atkinson), kBrightnessNormal})
    ->Args({static_cast<int>(DitherMethod::SierraLite), kBrightnessNormal})
    ->Args({static_cast<int>(DitherMethod::Bayer4), kBrightnessNormal})
    ->Args({static_cast<int>(DitherMethod::Bayer8), kBrightnessNormal})
    ->Args({static_cast<int>(DitherMethod::None), kBrightnessPerceptual})
    ->Args({static_cast<int>(DitherMethod::StevensonArce), kBrightnessPerceptual})
    ->Unit(benchmark::kMillisecond);

// The search for the shared colours of one photograph, judged at 128 characters after the
// reduction named; on up to two threads, so the real time is the measure.
void BM_SearchRegisters(benchmark::State& state, const char* photo, int dithering,
                        ReduceMethod method) {
    const Picture& input = Photo(photo);
    Picture work;
    const int brightness =
        dithering == kDitherStevensonArce ? kBrightnessReduced : kBrightnessNormal;
    const RegisterChoice proposal =
        ChooseRegisterColors(ReduceColors(input, work, VicePreset(), dithering, brightness));
    const OutputScore score = LogoObjective(input, kDefaultStructureWeight);
    const RegisterSearchSettings settings{kResolutionMultiHires, 128, method};
    double found = 0.0, proposed = 0.0;
    // The processor time of every thread of the search, which the CPU column (this thread's
    // only) leaves out: on a machine shared with other work, the real time says little.
    const auto processMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    const double start = processMs();
    for (auto _ : state) {
        const auto result = SearchRegisters(input, work, VicePreset(), proposal, settings, score);
        found = result->judged.difference;
        proposed = result->proposalJudged.difference;
    }
    state.counters["all_threads_cpu_ms"] =
        (processMs() - start) / static_cast<double>(state.iterations());
    state.counters["figure"] = found;
    state.counters["proposal"] = proposed;
    state.SetLabel(std::string(photo) +
                   (dithering == kDitherStevensonArce ? ", Stev. Arce, " : ", None, ") +
                   ReduceMethodName(method));
}
BENCHMARK_CAPTURE(BM_SearchRegisters, chelsea_sa_cluster, "chelsea", kDitherStevensonArce,
                  ReduceMethod::Cluster)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchRegisters, hubble_none_cluster, "hubble_deep_field", kDitherNone,
                  ReduceMethod::Cluster)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchRegisters, rocket_sa_merge, "rocket", kDitherStevensonArce,
                  ReduceMethod::Merge)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchRegisters, coffee_none_merge, "coffee", kDitherNone, ReduceMethod::Merge)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --quality best for one photograph at 128 characters (or, for "own", MOSAIKON's own logo of
// coffee converted again, which comes out exact). It runs on several threads at once: the
// search on two, the pricing of the colours for the conversion against the picture on four,
// and each candidate's cluster Reduce on one of its own (up to six); the real time is the
// measure.
void BM_BestLogo(benchmark::State& state, const char* photo) {
    Picture input = Photo(photo == std::string("own") ? "coffee" : photo);
    if (photo == std::string("own")) {
        Picture work;
        C64CharImage image;
        const RegisterChoice r = ChooseRegisterColors(
            ReduceColors(input, work, VicePreset(), kDitherNone, kBrightnessNormal));
        Convert(work, VicePreset(), r, kResolutionMultiHires, image, input);
        image.SetMaxChars(128);
        ClusterToFit(image, Photo("coffee"), VicePreset());
        DrawCharImage(image, input, VicePreset());
    }
    double structure = 0.0;
    for (auto _ : state) {
        const auto best = MakeBestLogo(input, VicePreset(), {kResolutionMultiHires, 128});
        structure = best->structure;
    }
    state.counters["structure"] = structure;
    state.SetLabel(photo);
}
BENCHMARK_CAPTURE(BM_BestLogo, chelsea, "chelsea")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BestLogo, coins, "coins")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BestLogo, rocket, "rocket")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BestLogo, own, "own")->Unit(benchmark::kMillisecond)->UseRealTime();

// The difference figure of two photographs.
void BM_PictureDifference(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(PictureDifference(Photo("coffee"), Photo("chelsea")));
}
BENCHMARK(BM_PictureDifference)->Unit(benchmark::kMillisecond);

// The structure figure of two photographs, and of one against a prepared photograph (as a
// search measuring many outputs against one input calls it).
void BM_PictureStructure(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(PictureStructure(Photo("coffee"), Photo("chelsea")));
}
BENCHMARK(BM_PictureStructure)->Unit(benchmark::kMicrosecond);

void BM_PictureStructurePrepared(benchmark::State& state) {
    const StructureSide input = PrepareStructure(Photo("coffee"));
    for (auto _ : state)
        benchmark::DoNotOptimize(PictureStructure(input, Photo("chelsea")));
}
BENCHMARK(BM_PictureStructurePrepared)->Unit(benchmark::kMicrosecond);

void BM_DrawCharImage(benchmark::State& state) {
    Converted c = ConvertPhoto("coffee", kDitherStevensonArce, kBrightnessReduced);
    for (auto _ : state) {
        DrawCharImage(c.image, c.output, VicePreset());
        benchmark::DoNotOptimize(c.output.pixels.data());
    }
}
BENCHMARK(BM_DrawCharImage)->Unit(benchmark::kMicrosecond);

// The view window's largest picture: the output enlarged 6x with the PAL pixel shape.
void BM_ScalePictureForView(benchmark::State& state) {
    const Converted c = ConvertPhoto("coffee", kDitherStevensonArce, kBrightnessReduced);
    const ViewScale scale = ZoomScale(kMaxZoom, true);
    const int width = ScaledLength(c.output.width, scale.x);
    const int height = ScaledLength(c.output.height, scale.y);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScalePicture(c.output, width, height).pixels.data());
    state.SetLabel(std::to_string(width) + " x " + std::to_string(height));
}
BENCHMARK(BM_ScalePictureForView)->Unit(benchmark::kMillisecond);

// What the view window's status line asks while the mouse sweeps all 1000 cells.
void BM_DescribeEveryCell(benchmark::State& state) {
    const Converted c = ConvertPhoto("coffee", kDitherStevensonArce, kBrightnessReduced);
    for (auto _ : state)
        for (int cell = 0; cell < kCellCount; ++cell)
            benchmark::DoNotOptimize(CellInfoText(DescribeCell(c.image, cell)));
}
BENCHMARK(BM_DescribeEveryCell)->Unit(benchmark::kMillisecond);

void BM_BuildPrgImage(benchmark::State& state) {
    Converted c = ConvertPhoto("coffee", kDitherStevensonArce, kBrightnessReduced);
    c.image.SetMaxChars(128);
    ReduceToFit(c.image, 128);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.image.BuildPrgImage().data());
}
BENCHMARK(BM_BuildPrgImage)->Unit(benchmark::kMicrosecond);

// Through a temporary file, flushed to disk and renamed: mostly the file system's time.
void BM_SaveToFile(benchmark::State& state) {
    Converted c = ConvertPhoto("coffee", kDitherStevensonArce, kBrightnessReduced);
    c.image.SetMaxChars(128);
    ReduceToFit(c.image, 128);
    char folder[] = "/tmp/mosaikon-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/logo.prg";
    for (auto _ : state) {
        if (!c.image.SaveToFile(path)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    std::remove(path.c_str());
    ::rmdir(folder);
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMicrosecond);

// Process with diffusion, Convert, Reduce to 128, render, the PRG bytes.
void BM_WholeRoad(benchmark::State& state, const char* photo) {
    Picture work;
    Picture output;
    C64CharImage image;
    int before = 0;
    for (auto _ : state) {
        const PixelCounts counts = ReduceColors(Photo(photo), work, VicePreset(),
                                                kDitherStevensonArce, kBrightnessReduced);
        const RegisterChoice registers = ChooseRegisterColors(counts);
        Convert(work, VicePreset(), registers, kResolutionMultiHires, image, output);
        before = image.GetCharCount();
        image.SetMaxChars(128);
        ReduceToFit(image, 128);
        DrawCharImage(image, output, VicePreset());
        benchmark::DoNotOptimize(image.BuildPrgImage().data());
    }
    state.counters["chars_before"] = before;
    state.counters["chars_after"] = image.GetCharCount();
}
BENCHMARK_CAPTURE(BM_WholeRoad, coffee, "coffee")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeRoad, chelsea, "chelsea")->Unit(benchmark::kMillisecond);

// The 640 x 427 JPEG photograph into the 320 x 200 pane, keeping the aspect ratio: decoded
// whole and then drawn, or drawn row by row while it is decoded.
void BM_LoadThenDrawPicture(benchmark::State& state) {
    Picture pane;
    for (auto _ : state) {
        KitImage image;
        if (!image.Load(MOSAIKON_PHOTOS_DIR "/rocket.jpg", kFormatNone)) {
            state.SkipWithError("rocket.jpg cannot be loaded");
            break;
        }
        DrawPicture(image, pane, kSizeFit, true, 0, 0);
        benchmark::DoNotOptimize(pane.pixels.data());
    }
}
BENCHMARK(BM_LoadThenDrawPicture)->Unit(benchmark::kMillisecond);

void BM_LoadInputPicture(benchmark::State& state) {
    Picture pane;
    LoadedPicture loaded;
    for (auto _ : state) {
        if (!LoadInputPicture(MOSAIKON_PHOTOS_DIR "/rocket.jpg", kFormatNone, pane, kSizeFit, true,
                              0, 0, loaded)) {
            state.SkipWithError("rocket.jpg cannot be loaded");
            break;
        }
        benchmark::DoNotOptimize(pane.pixels.data());
    }
}
BENCHMARK(BM_LoadInputPicture)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mosaikon

BENCHMARK_MAIN();
