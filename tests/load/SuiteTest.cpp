// The peer test suites: PngSuite against a second decoder's pixels, bmpsuite against its
// reference renderings.
#include "tests/load/KitTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace mosaikon {
namespace {

using testing::ReadBytes;
using testing::SuiteData;

std::vector<std::vector<std::string>> ReadTsv(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, '\t'))
            fields.push_back(field);
        if (!fields.empty())
            rows.push_back(fields);
    }
    return rows;
}

// FNV-1a over the pixels as red, green, blue, alpha bytes.
std::uint64_t HashRgba(const DecodedImage& image) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (const std::uint32_t p : image.pixels) {
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
            static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)};
        for (const std::uint8_t b : bytes) {
            h ^= b;
            h *= 0x100000001B3ULL;
        }
    }
    return h;
}

// Equal pictures; fully transparent pixels count as equal whatever colour they carry.
bool SamePicture(const DecodedImage& a, const DecodedImage& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return false;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const bool bothClear = (a.pixels[i] >> 24) == 0 && (b.pixels[i] >> 24) == 0;
        if (!bothClear && a.pixels[i] != b.pixels[i])
            return false;
    }
    return true;
}

bool Decode(const std::string& path, DecodedImage& out, bool png = false) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    if (bytes.empty())
        return false;
    if (png)
        return DecodePng(bytes.data(), bytes.size(), out);
    KitImage kit;
    if (!kit.LoadFromMemory(bytes.data(), bytes.size(), kFormatNone))
        return false;
    out = kit.Image();
    return true;
}

TEST(PngSuite, ValidFilesMatchTheReferencePixelsAndCorruptFilesAreRefused) {
    const auto expected = ReadTsv(SuiteData("pngsuite/EXPECTED.tsv"));
    ASSERT_GT(expected.size(), 170u) << "PngSuite not found under " << MOSAIKON_TESTDATA_DIR;
    std::map<std::string, std::vector<std::string>> reference;
    for (auto& row : ReadTsv(testing::KitData("pngsuite-rgba.tsv")))
        reference[row[0]] = row;
    int valid = 0;
    int invalid = 0;
    for (const auto& row : expected) {
        const std::string& name = row[0];
        SCOPED_TRACE(name);
        const std::string path = SuiteData("pngsuite/png/" + name);
        DecodedImage image;
        const bool decoded = Decode(path, image, true);
        // Through the kit with every hint as well: no other decoder takes a broken PNG.
        KitImage kit;
        const bool loaded = kit.Load(path, kFormatBmp);
        EXPECT_EQ(loaded, decoded);
        if (row[1] != "valid") {
            ++invalid;
            EXPECT_FALSE(decoded);
            continue;
        }
        ++valid;
        ASSERT_TRUE(decoded);
        ASSERT_EQ(reference.count(name), 1u);
        const auto& ref = reference[name];
        EXPECT_EQ(std::to_string(image.width), ref[1]);
        EXPECT_EQ(std::to_string(image.height), ref[2]);
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx",
                      static_cast<unsigned long long>(HashRgba(image)));
        EXPECT_EQ(hash, ref[3]);
    }
    EXPECT_EQ(valid, 161);
    EXPECT_EQ(invalid, 14);
}

TEST(PngSuite, BackgroundComesFromTheColourKeyOrTheBackgroundChunk) {
    struct Case {
        const char* file;
        TColor background;
    };
    // tbbn0g04: grey key 15 of 4 bits over a black bKGD (the key wins); tbrn2c08: RGB key
    // (255, 255, 255); bgwn6a08, bgyn6a16: bKGD white and yellow; basn2c08: neither.
    const Case cases[] = {{"tbbn0g04.png", MakeColor(255, 255, 255)},
                          {"tbrn2c08.png", MakeColor(255, 255, 255)},
                          {"bgwn6a08.png", MakeColor(255, 255, 255)},
                          {"bgyn6a16.png", MakeColor(255, 255, 0)},
                          {"basn2c08.png", 0}};
    for (const Case& c : cases) {
        KitImage kit;
        ASSERT_TRUE(kit.Load(SuiteData(std::string("pngsuite/png/") + c.file), kFormatNone))
            << c.file;
        EXPECT_EQ(kit.BackgroundColor(), c.background) << c.file;
    }
}

// Good files decode to their reference bit for bit; questionable ones decode or are
// refused; bad ones only have to come back without a crash.
TEST(BmpSuite, FilesDecodeToTheirReferenceOrAreRefused) {
    const auto expected = ReadTsv(SuiteData("bmpsuite/EXPECTED.tsv"));
    ASSERT_GT(expected.size(), 50u) << "bmpsuite not found under " << MOSAIKON_TESTDATA_DIR;
    int good = 0;
    int questionableDecoded = 0;
    int questionableMatching = 0;
    for (const auto& row : expected) {
        const std::string& name = row[0];
        SCOPED_TRACE(name);
        DecodedImage image;
        const bool decoded = Decode(SuiteData("bmpsuite/" + name), image);
        if (row[1] == "bad")
            continue; // only that it returned
        // Any of the reference pictures, separated by '|', counts.
        bool exact = false;
        bool matches = false;
        std::stringstream refs(row[4]);
        std::string ref;
        while (decoded && std::getline(refs, ref, '|')) {
            DecodedImage reference;
            if (ref.size() > 4 && ref.substr(ref.size() - 4) == ".png" &&
                Decode(SuiteData("bmpsuite/" + ref), reference, true)) {
                exact =
                    exact || (reference.width == image.width && reference.height == image.height &&
                              reference.pixels == image.pixels);
                matches = matches || SamePicture(image, reference);
            }
        }
        if (row[1] == "good") {
            ++good;
            EXPECT_TRUE(decoded);
            EXPECT_TRUE(exact);
        } else if (decoded) {
            ++questionableDecoded;
            questionableMatching += matches;
        }
    }
    EXPECT_EQ(good, 27);
    std::printf("bmpsuite q/ and x/: %d decoded, %d of them matching a reference\n",
                questionableDecoded, questionableMatching);
}

} // namespace
} // namespace mosaikon
