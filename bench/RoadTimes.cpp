// The time of the whole road from a fresh start (Load through the figures) on the 320 x 200
// photos, for the default reduction, cluster and the best colours. The same source is built
// natively and with emcc (for node), so that the two print figures for the same work:
//   road_times PHOTO.ppm...     one line per photo and choice: the median of the runs, in ms
#include "road/Road.h"

#include "palette/PaletteModel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using mosaikon::DecodedImage;
using mosaikon::KitImage;

// The next number of a PPM header, past white space and # comments.
int HeaderNumber(std::istream& in) {
    for (;;) {
        in >> std::ws;
        if (in.peek() != '#')
            break;
        std::string comment;
        std::getline(in, comment);
    }
    int value = -1;
    in >> value;
    return value;
}

// A binary PPM (P6, maxval 255), the photos' fixed layout; null when it is not one.
std::shared_ptr<const KitImage> ReadPpm(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    file >> magic;
    const int width = HeaderNumber(file);
    const int height = HeaderNumber(file);
    const int maxval = HeaderNumber(file);
    file.get();
    if (!file || magic != "P6" || maxval != 255 || width <= 0 || height <= 0 || width > 4096 ||
        height > 4096)
        return nullptr;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    file.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    if (!file)
        return nullptr;
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = 0xFF000000u | (std::uint32_t{rgb[3 * i]} << 16) |
                          (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    auto kit = std::make_shared<KitImage>();
    if (!kit->Assign(std::move(image)))
        return nullptr;
    return kit;
}

struct Case {
    const char* name;
    mosaikon::RoadChoices choices;
};

std::vector<Case> Cases() {
    mosaikon::RoadChoices merge;
    merge.palette = mosaikon::VicePreset();
    mosaikon::RoadChoices cluster = merge;
    cluster.reduceMethod = mosaikon::ReduceMethod::Cluster;
    mosaikon::RoadChoices best = merge;
    best.registerMode = mosaikon::RegisterMode::Best;
    return {{"merge", merge}, {"cluster", cluster}, {"best", best}};
}

} // namespace

int main(int argc, char** argv) {
    constexpr int kRuns = 7;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const auto picture = ReadPpm(argv[i]);
        if (!picture) {
            std::fprintf(stderr, "%s: not a 320 x 200 PPM photo\n", argv[i]);
            status = 1;
            continue;
        }
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        for (const Case& c : Cases()) {
            std::vector<double> times;
            for (int run = 0; run < kRuns; ++run) {
                mosaikon::Road road; // a fresh road: every step is done
                const auto start = std::chrono::steady_clock::now();
                const bool done = road.Run({picture, nullptr}, c.choices);
                const auto end = std::chrono::steady_clock::now();
                if (!done) {
                    std::fprintf(stderr, "%s: the road did not finish\n", argv[i]);
                    return 1;
                }
                times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            }
            std::nth_element(times.begin(), times.begin() + kRuns / 2, times.end());
            std::printf("%s %s %.2f\n", name.c_str(), c.name, times[kRuns / 2]);
        }
    }
    return status;
}
