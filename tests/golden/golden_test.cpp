// Replays the golden cases of data/golden.tsv through the engine and compares every
// recorded field bit for bit. The data comes from a separate model of the same
// behaviour (reference/mosaikon_ref.py); nothing here needs Python.
//
// A case: one photograph (or a synthetic picture of palette colours), Process with a
// dithering, a brightness and a palette (a preset or 16 given colours), the proposed or
// hand-chosen registers, Convert with a resolution, then the Reduce button's loop down to
// a charset limit, and the program file of the result.

#include "charimage/C64CharImage.h"
#include "charimage/CellConversion.h"
#include "palette/PaletteModel.h"
#include "reduce/ColorReduction.h"
#include "tests/support/Fnv1a.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

namespace mosaikon {
namespace {

// Plain constants: the manifest may be read while the test cases are being registered.
constexpr const char* kGoldenDir = MOSAIKON_GOLDEN_DIR;
constexpr const char* kPhotosDir = MOSAIKON_PHOTOS_DIR;

// ---------------------------------------------------------------------------
// The manifest

struct GoldenCase {
    std::string name;
    std::string photo;
    std::uint64_t inputHash = 0;
    std::string palette;
    int dithering = 0;
    int brightness = 0;
    int resolution = 0;
    bool proposedRegisters = true;
    RegisterChoice registers{};
    int limit = 0;
    PixelCounts counts{};
    RegisterChoice proposed{};
    std::uint64_t workHash = 0;
    int charCount = 0;
    int hiresCount = 0;
    int multiCount = 0;
    std::uint64_t outputHash = 0;
    std::uint64_t convertPrgHash = 0;
    int reducedCount = 0;
    std::uint64_t reducedOutputHash = 0;
    std::uint64_t prgHash = 0;
};

// Test listings show the case by name.
void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

std::vector<int> IntList(const std::string& text) {
    std::vector<int> values;
    for (const auto& part : Split(text, ','))
        values.push_back(std::stoi(part));
    return values;
}

RegisterChoice Registers(const std::string& text) {
    const auto v = IntList(text);
    if (v.size() != 3)
        throw std::runtime_error("three registers expected: " + text);
    return {v[0], v[1], v[2]};
}

// Reads every row; a missing or malformed file yields no cases, which the coverage
// test reports.
std::vector<GoldenCase> LoadManifest() {
    std::ifstream in(std::string(kGoldenDir) + "/golden.tsv");
    std::string line;
    if (!std::getline(in, line))
        return {};
    std::map<std::string, std::size_t> column;
    const auto header = Split(line, '\t');
    for (std::size_t i = 0; i < header.size(); ++i)
        column[header[i]] = i;
    std::vector<GoldenCase> cases;
    try {
        while (std::getline(in, line)) {
            if (line.empty())
                continue;
            const auto f = Split(line, '\t');
            auto get = [&](const char* name) -> const std::string& {
                const auto it = column.find(name);
                if (it == column.end() || it->second >= f.size())
                    throw std::runtime_error(std::string("missing column ") + name);
                return f[it->second];
            };
            auto hash = [&](const char* name) { return std::stoull(get(name), nullptr, 16); };
            GoldenCase c;
            c.name = get("name");
            c.photo = get("photo");
            c.inputHash = hash("input_hash");
            c.palette = get("palette");
            c.dithering = std::stoi(get("dithering"));
            c.brightness = std::stoi(get("brightness"));
            c.resolution = std::stoi(get("resolution"));
            c.proposedRegisters = get("registers") == "proposed";
            if (!c.proposedRegisters)
                c.registers = Registers(get("registers"));
            c.limit = std::stoi(get("limit"));
            const auto counts = IntList(get("counts"));
            if (counts.size() != 16)
                throw std::runtime_error("16 counts expected in " + c.name);
            std::copy(counts.begin(), counts.end(), c.counts.begin());
            c.proposed = Registers(get("proposed"));
            c.workHash = hash("work_hash");
            c.charCount = std::stoi(get("char_count"));
            c.hiresCount = std::stoi(get("hires_count"));
            c.multiCount = std::stoi(get("multi_count"));
            c.outputHash = hash("output_hash");
            c.convertPrgHash = hash("convert_prg_hash");
            c.reducedCount = std::stoi(get("reduced_count"));
            c.reducedOutputHash = hash("reduced_output_hash");
            c.prgHash = hash("prg_hash");
            cases.push_back(c);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "golden.tsv: %s\n", e.what());
        return {};
    }
    return cases;
}

const std::vector<GoldenCase>& Manifest() {
    static const std::vector<GoldenCase> cases = LoadManifest();
    return cases;
}

// ---------------------------------------------------------------------------
// Running one case through the engine

using testing::Fnv1a;

// The picture's scan-line pixels as little-endian 32-bit values, row 0 first.
std::uint64_t PictureHash(const Picture& picture) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(picture.pixels.size() * 4);
    for (const std::uint32_t v : picture.pixels) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    return Fnv1a(bytes.data(), bytes.size());
}

// A preset by its name, or 16 hexadecimal TColor values separated by commas.
std::optional<Palette> PaletteFromField(const std::string& field) {
    if (field == "VICE")
        return VicePreset();
    if (field == "CCS")
        return CcsPreset();
    if (field == "PEPTO")
        return PeptoPreset();
    const auto parts = Split(field, ',');
    if (parts.size() != 16)
        return std::nullopt;
    Palette palette{};
    for (int i = 0; i < 16; ++i)
        palette[i] = static_cast<TColor>(std::stoul(parts[i], nullptr, 16));
    return palette;
}

std::uint32_t Xorshift32(std::uint32_t state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The synthetic picture of palette colours, cell by cell from an xorshift32 stream: each
// cell of the left half is one colour, two colours per pixel, three colours per pixel
// pair or three colours per pixel; the right half repeats the left with index i turned
// into i XOR 1, so colours 2k and 2k + 1 tie in the census. Same stream as the model's.
Picture SyntheticPicture(const Palette& palette) {
    std::uint32_t state = 0x2545F491u;
    auto draw = [&state] { return state = Xorshift32(state); };
    Picture picture(Picture::kWidth, Picture::kHeight, 0);
    for (int cr = 0; cr < kScreenRows; ++cr) {
        for (int cc = 0; cc < kScreenColumns / 2; ++cc) {
            const std::uint32_t kind = draw() % 4;
            std::array<std::uint32_t, 3> colors{};
            for (auto& c : colors)
                c = draw() % 16;
            std::uint32_t pair = 0;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    std::uint32_t i = 0;
                    if (kind == 0) {
                        i = colors[0];
                    } else if (kind == 1) {
                        i = colors[draw() & 1];
                    } else if (kind == 2) {
                        if (x % 2 == 0)
                            pair = colors[draw() % 3];
                        i = pair;
                    } else {
                        i = colors[draw() % 3];
                    }
                    const int px = cc * 8 + x, py = cr * 8 + y;
                    picture.At(px, py) = SwapRedBlue(palette[i]);
                    picture.At(px + Picture::kWidth / 2, py) = SwapRedBlue(palette[i ^ 1]);
                }
            }
        }
    }
    return picture;
}

struct Outcome {
    std::uint64_t inputHash = 0;
    PixelCounts counts{};
    RegisterChoice proposed{};
    std::uint64_t workHash = 0;
    bool converted = false;
    int charCount = 0;
    int hiresCount = 0;
    int multiCount = 0;
    std::uint64_t outputHash = 0;
    std::uint64_t convertPrgHash = 0;
    int reducedCount = 0;
    std::uint64_t reducedOutputHash = 0;
    std::uint64_t prgHash = 0;
    std::array<std::uint8_t, kPrgFileSize> prg{};
};

// Process, Convert and Reduce as the main window runs them; the track bar was set to the
// case's limit before Convert.
Outcome RunCase(const GoldenCase& c, const Picture& input, const Palette& palette) {
    Outcome o;
    o.inputHash = PictureHash(input);
    Picture work;
    o.counts = ReduceColors(input, work, palette, c.dithering, c.brightness);
    o.proposed = ChooseRegisterColors(o.counts);
    o.workHash = PictureHash(work);

    C64CharImage image;
    image.SetMaxChars(c.limit);
    image.Fits();
    Picture output;
    o.converted = Convert(work, palette, c.proposedRegisters ? o.proposed : c.registers,
                          c.resolution, image, output);
    o.charCount = image.GetCharCount();
    o.hiresCount = image.GetHiresCount();
    o.multiCount = image.GetMultiCount();
    o.outputHash = PictureHash(output);
    const auto& convertPrg = image.BuildPrgImage();
    o.convertPrgHash = Fnv1a(convertPrg.data(), convertPrg.size());

    ReduceToFit(image, c.limit);
    DrawCharImage(image, output, palette);
    o.reducedCount = image.GetCharCount();
    o.reducedOutputHash = PictureHash(output);
    o.prg = image.BuildPrgImage();
    o.prgHash = Fnv1a(o.prg.data(), o.prg.size());
    return o;
}

std::string Hex(std::uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::string Text(const RegisterChoice& r) {
    return std::to_string(r.background) + "," + std::to_string(r.multicolor1) + "," +
           std::to_string(r.multicolor2);
}

// The first field, in the order the pipeline produces them, where the engine differs
// from the golden data; empty when all agree. Later fields mostly follow from earlier
// ones, so only the first is reported.
std::string FirstDifference(const GoldenCase& c, const Outcome& o) {
    auto differs = [](const char* field, const std::string& want, const std::string& got) {
        return std::string(field) + ": golden " + want + ", engine " + got;
    };
    if (o.inputHash != c.inputHash)
        return differs("input_hash (the photograph changed)", Hex(c.inputHash), Hex(o.inputHash));
    for (int i = 0; i < 16; ++i) {
        if (o.counts[i] != c.counts[i])
            return differs(("counts[" + std::to_string(i) + "]").c_str(),
                           std::to_string(c.counts[i]), std::to_string(o.counts[i]));
    }
    if (Text(o.proposed) != Text(c.proposed))
        return differs("proposed", Text(c.proposed), Text(o.proposed));
    if (o.workHash != c.workHash)
        return differs("work_hash", Hex(c.workHash), Hex(o.workHash));
    if (!o.converted)
        return "Convert returned false";
    if (o.charCount != c.charCount)
        return differs("char_count", std::to_string(c.charCount), std::to_string(o.charCount));
    if (o.hiresCount != c.hiresCount)
        return differs("hires_count", std::to_string(c.hiresCount), std::to_string(o.hiresCount));
    if (o.multiCount != c.multiCount)
        return differs("multi_count", std::to_string(c.multiCount), std::to_string(o.multiCount));
    if (o.convertPrgHash != c.convertPrgHash)
        return differs("convert_prg_hash", Hex(c.convertPrgHash), Hex(o.convertPrgHash));
    if (o.outputHash != c.outputHash)
        return differs("output_hash", Hex(c.outputHash), Hex(o.outputHash));
    if (o.reducedCount != c.reducedCount)
        return differs("reduced_count", std::to_string(c.reducedCount),
                       std::to_string(o.reducedCount));
    if (o.prgHash != c.prgHash)
        return differs("prg_hash", Hex(c.prgHash), Hex(o.prgHash));
    if (o.reducedOutputHash != c.reducedOutputHash)
        return differs("reduced_output_hash", Hex(c.reducedOutputHash), Hex(o.reducedOutputHash));
    return {};
}

// Names the place of a program-file byte, for a readable mismatch report.
std::string PrgPlace(std::size_t offset) {
    if (offset < kPrgColorRamOffset)
        return "load address byte " + std::to_string(offset);
    if (offset < kPrgRegisterOffset)
        return "colour RAM of cell " + std::to_string(offset - kPrgColorRamOffset);
    if (offset < kPrgRegisterOffset + 3)
        return "register $D02" + std::to_string(1 + offset - kPrgRegisterOffset);
    if (offset < kPrgCharsetOffset)
        return "gap before the charset";
    if (offset < kPrgScreenOffset) {
        const std::size_t k = (offset - kPrgCharsetOffset) / 8;
        return "character " + std::to_string(k) + " row " +
               std::to_string((offset - kPrgCharsetOffset) % 8);
    }
    return "screen code of cell " + std::to_string(offset - kPrgScreenOffset);
}

const Picture* Photo(const std::string& name) {
    static std::map<std::string, std::optional<Picture>> photos;
    auto it = photos.find(name);
    if (it == photos.end())
        it = photos
                 .emplace(name,
                          testing::ReadPpm(std::string(kPhotosDir) + "/" + name + "-320x200.ppm"))
                 .first;
    return it->second ? &*it->second : nullptr;
}

// ---------------------------------------------------------------------------
// The tests

class GoldenReplay : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenReplay, EngineMatchesReference) {
    const GoldenCase& c = GetParam();
    const std::optional<Palette> palette = PaletteFromField(c.palette);
    ASSERT_TRUE(palette.has_value()) << c.name << ": bad palette " << c.palette;
    Picture synthetic;
    const Picture* input = nullptr;
    if (c.photo == "synthetic") {
        synthetic = SyntheticPicture(*palette);
        input = &synthetic;
    } else {
        input = Photo(c.photo);
    }
    ASSERT_NE(input, nullptr) << c.name << ": cannot read photograph " << c.photo;

    const Outcome o = RunCase(c, *input, *palette);
    const std::string difference = FirstDifference(c, o);
    EXPECT_TRUE(difference.empty()) << c.name << ": first difference in " << difference;

    // Some cases keep their whole program file: compare byte for byte.
    const std::string prgPath = std::string(kGoldenDir) + "/prg/" + c.name + ".prg";
    if (std::filesystem::exists(prgPath)) {
        std::ifstream in(prgPath, std::ios::binary);
        const std::vector<char> want((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
        ASSERT_EQ(want.size(), kPrgFileSize) << prgPath;
        for (std::size_t i = 0; i < kPrgFileSize; ++i) {
            const auto w = static_cast<std::uint8_t>(want[i]);
            if (w != o.prg[i]) {
                ADD_FAILURE() << c.name << ": program file differs first at offset " << i << " ("
                              << PrgPlace(i) << "): golden " << int(w) << ", engine "
                              << int(o.prg[i]);
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenReplay, ::testing::ValuesIn(Manifest()),
                         [](const ::testing::TestParamInfo<GoldenCase>& param) {
                             std::string name = param.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

// The committed data covers what it is meant to cover; a lost or truncated manifest
// would otherwise leave the replay with nothing to check.
TEST(GoldenManifest, CoversEveryOption) {
    const auto& cases = Manifest();
    ASSERT_GE(cases.size(), 70u);
    std::set<std::string> photos, palettes, names;
    std::set<int> dithering, brightness, resolution, limits;
    bool handRegisters = false, equalRegisters = false, highBackground = false;
    std::set<std::tuple<std::string, int, int, int>> vicePhotoCombos;
    for (const auto& c : cases) {
        EXPECT_TRUE(names.insert(c.name).second) << "duplicate case " << c.name;
        photos.insert(c.photo);
        palettes.insert(c.palette);
        dithering.insert(c.dithering);
        brightness.insert(c.brightness);
        resolution.insert(c.resolution);
        limits.insert(c.limit);
        int sum = 0;
        for (int n : c.counts)
            sum += n;
        EXPECT_EQ(sum, 64000) << c.name;
        EXPECT_EQ(c.hiresCount + c.multiCount, 1000) << c.name;
        EXPECT_LE(c.reducedCount, c.limit) << c.name;
        if (!c.proposedRegisters) {
            handRegisters = true;
            const auto& r = c.registers;
            equalRegisters |= r.background == r.multicolor1 || r.multicolor1 == r.multicolor2;
            highBackground |= r.background >= 8;
        } else if (c.palette == "VICE" && c.limit == 128 && c.photo != "synthetic") {
            vicePhotoCombos.insert({c.photo, c.dithering, c.brightness, c.resolution});
        }
    }
    EXPECT_EQ(photos,
              (std::set<std::string>{"astronaut", "chelsea", "coffee", "rocket", "synthetic"}));
    EXPECT_EQ(palettes.size(), 4u); // the presets and one of 16 values
    EXPECT_TRUE(palettes.contains("CCS") && palettes.contains("PEPTO") &&
                palettes.contains("VICE"));
    EXPECT_EQ(dithering, (std::set<int>{kDitherStevensonArce, kDitherNone}));
    EXPECT_EQ(brightness, (std::set<int>{kBrightnessReduced, kBrightnessNormal}));
    EXPECT_EQ(resolution, (std::set<int>{kResolutionMultiHires, kResolutionMultiOnly}));
    EXPECT_EQ(vicePhotoCombos.size(), 32u); // 4 photographs x 2 x 2 x 2 options
    EXPECT_EQ(limits, (std::set<int>{128, 136, 200, 256}));
    EXPECT_TRUE(handRegisters && equalRegisters && highBackground);
    // Every kept program file belongs to a case.
    int prgFiles = 0;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(kGoldenDir) + "/prg", error)) {
        ++prgFiles;
        EXPECT_TRUE(names.contains(entry.path().stem().string())) << entry.path();
    }
    EXPECT_GE(prgFiles, 3);
}

} // namespace
} // namespace mosaikon
