// The figures of the quality tables: for each picture named, at each charset limit, the
// difference (D) and structure (S) figures of the defaults' road, of the best combination
// the options offered before (the perceptual match, the searched colours and the cluster
// Reduce), of --quality best, and of our own reference for the unrestricted multicolour
// bitmap (no charset: per 4 x 8 cell of double-width pixels the background and any three
// colours, each pair the nearest of the four), all with the palette --palette auto takes.
// One tab-separated line per picture and limit:
//   picture limit D S (defaults) D S (before) D S (best) way seconds D S (bitmap)
//   mosaikon_quality_figures LIMIT[,LIMIT...] PICTURE...
#include "charimage/BestLogo.h"
#include "charimage/CharsetCluster.h"
#include "charimage/PictureConversion.h"
#include "load/InputPicture.h"
#include "palette/PaletteModel.h"
#include "reduce/Dithering.h"
#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace mosaikon {
namespace {

struct Figures {
    double difference;
    double structure;
};

Figures Judge(const Picture& input, const Picture& output) {
    return {PictureDifference(input, output).value_or(-1.0),
            PictureStructure(input, output).value_or(-1.0)};
}

Figures Defaults(const Picture& input, const Palette& palette, int limit) {
    Picture work, output;
    C64CharImage image;
    const RegisterChoice r =
        ChooseRegisterColors(ReduceColors(input, work, palette, kDitherNone, kBrightnessNormal));
    Convert(work, palette, r, kResolutionMultiHires, image, output);
    image.SetMaxChars(limit);
    if (!image.Fits()) {
        ReduceToFit(image, limit);
        DrawCharImage(image, output, palette);
    }
    return Judge(input, output);
}

// The perceptual match, --registers best and the cluster Reduce.
Figures Before(const Picture& input, const Palette& palette, int limit) {
    Picture work, output;
    C64CharImage image;
    const RegisterChoice proposal = ChooseRegisterColors(
        ReduceColorsWith(input, work, palette, {DitherMethod::None, 100, kBrightnessPerceptual}));
    RegisterSearchSettings settings;
    settings.maxChars = limit;
    settings.reduceMethod = ReduceMethod::Cluster;
    const auto found = SearchRegisters(input, work, palette, proposal, settings,
                                       LogoObjective(input, kDefaultStructureWeight));
    Convert(work, palette, found ? found->registers : proposal, kResolutionMultiHires, image,
            output);
    image.SetMaxChars(limit);
    if (!image.Fits()) {
        ClusterToFit(image, input, palette);
        DrawCharImage(image, output, palette);
    }
    return Judge(input, output);
}

// Our reference for a multicolour bitmap: the most used nearest colour as the background, per
// 4 x 8 cell the three other colours of least summed pair cost (the squared OKLab distances of
// PictureColorCosts), each pair the cheapest of the four.
Figures Bitmap(const Picture& input, const Palette& palette) {
    const ColorCosts costs = PictureColorCosts(input, palette);
    std::array<int, 16> nearest{};
    for (const auto& c : costs) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < 16; ++k)
            if (c[k] < c[best])
                best = k;
        ++nearest[best];
    }
    std::size_t background = 0;
    for (std::size_t k = 1; k < 16; ++k)
        if (nearest[k] > nearest[background])
            background = k;
    Picture output = input;
    for (int cy = 0; cy < 25; ++cy)
        for (int cx = 0; cx < 40; ++cx) {
            // The 32 pairs' costs per colour.
            std::array<std::array<float, 16>, 32> pair{};
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 4; ++x) {
                    const std::size_t i =
                        static_cast<std::size_t>((cy * 8 + y) * 320 + cx * 8 + x * 2);
                    for (std::size_t k = 0; k < 16; ++k)
                        pair[static_cast<std::size_t>(y * 4 + x)][k] =
                            costs[i][k] + costs[i + 1][k];
                }
            double best = 1e300;
            std::array<std::size_t, 4> chosen{background, background, background, background};
            for (std::size_t a = 0; a < 16; ++a)
                for (std::size_t b = a + 1; b < 16; ++b)
                    for (std::size_t c = b + 1; c < 16; ++c) {
                        if (a == background || b == background || c == background)
                            continue;
                        double sum = 0.0;
                        for (const auto& p : pair)
                            sum += std::min({p[background], p[a], p[b], p[c]});
                        if (sum < best) {
                            best = sum;
                            chosen = {background, a, b, c};
                        }
                    }
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 4; ++x) {
                    const auto& p = pair[static_cast<std::size_t>(y * 4 + x)];
                    std::size_t k = chosen[0];
                    for (const std::size_t t : chosen)
                        if (p[t] < p[k])
                            k = t;
                    const std::uint32_t v = SwapRedBlue(palette[k]);
                    output.At(cx * 8 + x * 2, cy * 8 + y) = v;
                    output.At(cx * 8 + x * 2 + 1, cy * 8 + y) = v;
                }
        }
    return Judge(input, output);
}

int Run(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LIMIT[,LIMIT...] PICTURE...\n", argv[0]);
        return 2;
    }
    std::vector<int> limits;
    std::stringstream list(argv[1]);
    for (std::string item; std::getline(list, item, ',');)
        limits.push_back(std::stoi(item));
    for (int i = 2; i < argc; ++i) {
        Picture input;
        LoadedPicture loaded;
        if (!LoadInputPicture(argv[i], kFormatNone, input, kSizeFit, false, 0, 0, loaded)) {
            std::fprintf(stderr, "%s: cannot load\n", argv[i]);
            return 1;
        }
        // The preset whose colours the picture is made of, as --palette auto takes it.
        const Palette palette = PresetOfPicture(input).palette;
        const Figures bitmap = Bitmap(input, palette);
        for (const int limit : limits) {
            const Figures d = Defaults(input, palette, limit);
            const Figures b = Before(input, palette, limit);
            const auto start = std::chrono::steady_clock::now();
            const auto best = MakeBestLogo(input, palette, {kResolutionMultiHires, limit});
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!best)
                return 1;
            std::printf("%s\t%d\t%.2f\t%.4f\t%.2f\t%.4f\t%.2f\t%.4f\t%s\t%.2f\t%.2f\t%.4f\n",
                        argv[i], limit, d.difference, d.structure, b.difference, b.structure,
                        best->difference, best->structure, BestWayName(best->way), seconds,
                        bitmap.difference, bitmap.structure);
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace
} // namespace mosaikon

int main(int argc, char** argv) {
    return mosaikon::Run(argc, argv);
}
