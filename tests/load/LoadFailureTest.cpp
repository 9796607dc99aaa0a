// Why a picture file does not load, as the windows and the converter tell it: the file is
// missing, a folder, unreadable or too large to be read; no decoder knows it; a decoder knows
// it and it ends before its picture data; its picture is larger than the kit reads. The
// whole-picture load and the load that draws a JPEG while it decodes tell the same.
#include "files/FileFailure.h"
#include "load/ImageKit.h"
#include "load/InputPicture.h"
#include "tests/load/KitTestSupport.h"
#include "tests/support/NoPermissionOverride.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string KitFile(const char* name) {
    return ReadBytes(std::string(MOSAIKON_KIT_DATA_DIR) + "/" + name);
}

// The 54 bytes of a 24-bit bitmap's headers declaring width x height, without pixels.
std::string BmpHeader(std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> b = testing::MakeBmp24(1, 1, {0});
    b.resize(54);
    testing::PutLe(b, 18, static_cast<std::uint32_t>(width), 4);
    testing::PutLe(b, 22, static_cast<std::uint32_t>(height), 4);
    return {b.begin(), b.end()};
}

// A PNG signature and header chunk declaring width x height (the chunk's check sum is not
// reached).
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            b += static_cast<char>((v >> shift) & 0xFF);
    b += std::string("\x08\x02\0\0\0\0\0\0\0", 9);
    return b;
}

struct Case {
    const char* name;
    std::string bytes;
    int hint;
    std::string reason;
};

class LoadFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("mosaikon-loadfailure-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        ::chmod(dir.c_str(), 0755);
        fs::remove_all(dir);
    }
    std::string Put(const std::string& name, const std::string& bytes) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // Both loads refuse the file and tell the reason; a load that succeeds afterwards clears it.
    void ExpectReason(const std::string& path, int hint, const std::string& reason) {
        KitImage image;
        SetFileFailure({FileFailure::Kind::ReadOnlyFile}); // a stale reason is replaced
        EXPECT_FALSE(image.Load(path, hint));
        EXPECT_EQ(FailureText(LastFileFailure()), reason) << "whole-picture load";
        Picture pane;
        LoadedPicture loaded;
        ClearFileFailure();
        EXPECT_FALSE(LoadInputPicture(path, hint, pane, kSizeFit, false, 0, 0, loaded));
        EXPECT_EQ(FailureText(LastFileFailure()), reason) << "load into the pane";
    }
    fs::path dir;
};

TEST_F(LoadFailureTest, EachFileTellsWhyItDoesNotLoad) {
    const std::string png = ReadBytes(std::string(MOSAIKON_PHOTOS_DIR) + "/coffee.png");
    const std::string jpeg = KitFile("blocks.jpg");
    const std::string gif = KitFile("pattern-interlaced.gif");
    const std::string tiff = KitFile("pattern-alpha.tif");
    const std::string cut = "The file ends before its picture data does.";
    const Case cases[] = {
        {"text", "just some words, no picture\n", kFormatNone,
         "The file is not a picture the program reads."},
        {"empty", "", kFormatBmp, "The file is not a picture the program reads."},
        {"png-cut", png.substr(0, png.size() / 2), kFormatNone, cut},
        {"jpeg-cut-in-header", jpeg.substr(0, 60), kFormatNone, cut},
        {"jpeg-cut-hinted-as-bmp", jpeg.substr(0, 60), kFormatBmp, cut},
        {"gif-cut", gif.substr(0, 30), kFormatGif, cut},
        {"tiff-cut", tiff.substr(0, 40), kFormatNone, cut},
        {"bmp-without-pixels", BmpHeader(100, 100) + "some", kFormatNone, cut},
        {"bmp-header-cut", BmpHeader(100, 100).substr(0, 30), kFormatBmp, cut},
        {"bmp-too-wide", BmpHeader(40000, 10), kFormatNone,
         "The picture is 40000 pixels wide; at most 32767 are read."},
        {"bmp-too-high-top-down", BmpHeader(10, -33000), kFormatNone,
         "The picture is 33000 pixels high; at most 32767 are read."},
        {"png-too-high", PngHeader(100, 40000), kFormatNone,
         "The picture is 40000 pixels high; at most 32767 are read."},
        {"bmp-too-many-pixels", BmpHeader(20000, 20000), kFormatNone,
         "The picture has 20000 x 20000 pixels; at most 134,217,728 pixels are read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectReason(Put(c.name, c.bytes), c.hint, c.reason);
    }
}

TEST_F(LoadFailureTest, FilesThatCannotBeRead) {
    ExpectReason((dir / "missing.png").string(), kFormatNone, "The file does not exist.");
    ExpectReason((dir / "missing-folder" / "a.png").string(), kFormatNone,
                 "The file does not exist.");
    fs::create_directories(dir / "folder.png");
    ExpectReason((dir / "folder.png").string(), kFormatNone, "The name is a folder, not a file.");
    ExpectReason("", kFormatNone, "No file name was given.");

    // Larger than is read: refused before a byte is read (the file takes no disk space).
    const std::string large = Put("large.bmp", "BM");
    fs::resize_file(large, kMaxPictureFileBytes + (1 << 20));
    ExpectReason(large, kFormatNone, "The file holds 257 MiB; at most 256 MiB are read.");

    const std::string locked = Put("locked.jpg", KitFile("blocks.jpg"));
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const testing::NoPermissionOverride asAUser;
    ExpectReason(locked, kFormatNone, "The file cannot be read: permission denied.");
}

TEST_F(LoadFailureTest, ALoadThatSucceedsLeavesNoReason) {
    const std::string path = Put("fine.jpg", KitFile("blocks.jpg"));
    SetFileFailure({FileFailure::Kind::NotAPicture});
    KitImage image;
    EXPECT_TRUE(image.Load(path, kFormatNone));
    EXPECT_EQ(LastFileFailure().kind, FileFailure::Kind::None);
    Picture pane;
    LoadedPicture loaded;
    SetFileFailure({FileFailure::Kind::NotAPicture});
    EXPECT_TRUE(LoadInputPicture(path, kFormatNone, pane, kSizeFit, false, 0, 0, loaded));
    EXPECT_EQ(LastFileFailure().kind, FileFailure::Kind::None);
}

} // namespace
} // namespace mosaikon
