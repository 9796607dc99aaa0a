// Hostile picture files through the kit's load: sizes beyond the limits, decompression
// bombs, lying offsets, truncated data, and paths that are no picture files at all. Each
// load runs in a child process, so that its peak memory can be measured on its own and a
// crash is reported as a failed test. A load must give the outcome the manifest names,
// the same for every format hint, keep the previous picture when it fails, and stay under
// 1 GiB of resident memory.
#include "load/ImageKit.h"
#include "load/InputPicture.h"
#include "load/KitInternal.h"
#include "palette/PaletteFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

constexpr long kMemoryBoundKb = 1024L * 1024; // 1 GiB

const fs::path kHostileDir = MOSAIKON_HOSTILE_DIR;

struct Entry {
    std::string file;
    std::string expect; // "refuse", "either" or "load WxH"
    bool heavy = false;
    std::string note;
};

void PrintTo(const Entry& entry, std::ostream* os) {
    *os << entry.file;
}

std::vector<Entry> ReadManifest() {
    std::vector<Entry> entries;
    std::ifstream in(kHostileDir / "MANIFEST.tsv");
    std::string line;
    std::getline(in, line); // column names
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Entry e;
        std::string weight;
        if (std::getline(fields, e.file, '\t') && std::getline(fields, e.expect, '\t') &&
            std::getline(fields, weight, '\t') && std::getline(fields, e.note)) {
            e.heavy = weight == "heavy";
            entries.push_back(e);
        }
    }
    return entries;
}

// What the child reports for one load.
struct LoadResult {
    bool ok = false;
    int width = 0;
    int height = 0;
    bool keptPrevious = false; // after a failure: the picture loaded before is still there
};

struct ChildReport {
    std::vector<LoadResult> results;
    std::string trouble; // a crash or a broken promise inside the child
    long peakKb = 0;
};

// A 2 x 1 picture every load starts from.
KitImage StartPicture() {
    static const std::array<std::uint8_t, 62> bmp = {
        'B', 'M', 62, 0, 0, 0, 0, 0,  0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0,
        0,   1,   0,  0, 0, 1, 0, 24, 0, 0, 0,  0, 0, 8, 0,  0, 0, 0, 0, 0, 0,
        0,   0,   0,  0, 0, 0, 0, 0,  0, 0, 0,  0, 1, 2, 3,  4, 5, 6, 0, 0};
    KitImage image;
    image.LoadFromMemory(bmp.data(), bmp.size(), kFormatNone);
    return image;
}

// Runs body in a child process and returns what it wrote, how it ended and its peak
// resident memory. A child that has used `watchdogSeconds` of processor time is stopped (a
// load that runs away), and so is one still running after kBlockedSeconds (a load that
// blocks, on a pipe say): both end as a failed test instead of a hanging one. Processor time,
// not the clock, bounds the work, so that a machine busy with other things does not fail a
// load that is merely slow to get its turn.
constexpr unsigned kBlockedSeconds = 560; // below the test's own time-out of 600 s
struct ChildRun {
    std::string output;
    std::string trouble;
    long peakKb = 0;
};

ChildRun RunInChild(const std::function<std::string()>& body, unsigned watchdogSeconds = 300) {
    ChildRun run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        run.trouble = "pipe failed";
        return run;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        run.trouble = "fork failed";
        return run;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        const rlimit cpu{watchdogSeconds, watchdogSeconds + 10};
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::alarm(std::max(watchdogSeconds, kBlockedSeconds));
        const std::string out = body();
        const char* p = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(pipeFds[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0); // no test-framework or leak-checker teardown in the child
    }
    ::close(pipeFds[1]);
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.peakKb = usage.ru_maxrss;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        run.trouble = "still running after " + std::to_string(kBlockedSeconds) + " s: blocked";
    else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        run.trouble = "used " + std::to_string(watchdogSeconds) + " s of processor time";
    else if (WIFSIGNALED(status))
        run.trouble = "ended with signal " + std::to_string(WTERMSIG(status));
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.trouble = "ended with status " + std::to_string(WEXITSTATUS(status));
    return run;
}

// Loads `path` once per hint in a child process and draws each picture it gets in every
// mode of the load dialog (the scaling of a huge picture into the pane included).
ChildReport LoadInChild(const std::string& path, const std::vector<int>& hints) {
    const ChildRun run = RunInChild([&] {
        const KitImage start = StartPicture();
        std::string out;
        for (const int hint : hints) {
            KitImage image = start;
            LoadResult r;
            r.ok = image.Load(path, hint);
            r.width = image.Width();
            r.height = image.Height();
            r.keptPrevious = !r.ok && image.Width() == start.Width() &&
                             image.Height() == start.Height() &&
                             image.Image().pixels == start.Image().pixels;
            if (r.ok) {
                Picture pane;
                DrawPicture(image, pane, kSizeFit, false, 0, 0);
                DrawPicture(image, pane, kSizeFit, true, 0, 0);
                const OffsetRange x = OffsetBounds(image.Width(), Picture::kWidth);
                const OffsetRange y = OffsetBounds(image.Height(), Picture::kHeight);
                DrawPicture(image, pane, kSizeOriginal, false, x.high, y.high);
                DrawPicture(image, pane, kSizeOriginal, false, x.low, y.low);
            }
            out += std::to_string(r.ok) + " " + std::to_string(r.width) + " " +
                   std::to_string(r.height) + " " + std::to_string(r.keptPrevious) + "\n";
        }
        return out;
    });
    ChildReport report;
    report.trouble = run.trouble.empty() ? "" : "the load " + run.trouble;
    report.peakKb = run.peakKb;
    std::istringstream lines(run.output);
    LoadResult r;
    while (lines >> r.ok >> r.width >> r.height >> r.keptPrevious)
        report.results.push_back(r);
    if (report.trouble.empty() && report.results.size() != hints.size())
        report.trouble = "the child reported " + std::to_string(report.results.size()) +
                         " loads of " + std::to_string(hints.size());
    return report;
}

// Checks one report against the expectation: "refuse", "either" or "load WxH".
void CheckReport(const ChildReport& report, const std::string& expect) {
    ASSERT_EQ(report.trouble, "");
    EXPECT_LE(report.peakKb, kMemoryBoundKb)
        << "peak resident memory " << report.peakKb / 1024 << " MiB";
    ASSERT_FALSE(report.results.empty());
    const LoadResult& first = report.results.front();
    for (std::size_t i = 0; i < report.results.size(); ++i) {
        const LoadResult& r = report.results[i];
        SCOPED_TRACE("load number " + std::to_string(i));
        EXPECT_EQ(r.ok, first.ok) << "the format hint changed the outcome";
        if (r.ok) {
            EXPECT_TRUE(PictureSizeAllowed(r.width, r.height));
            EXPECT_EQ(r.width, first.width);
            EXPECT_EQ(r.height, first.height);
        } else {
            EXPECT_TRUE(r.keptPrevious) << "a failed load lost the picture loaded before";
        }
    }
    if (expect == "refuse") {
        EXPECT_FALSE(first.ok) << "loaded as " << first.width << " x " << first.height;
    } else if (expect.rfind("load ", 0) == 0) {
        int w = 0;
        int h = 0;
        ASSERT_EQ(std::sscanf(expect.c_str(), "load %dx%d", &w, &h), 2) << expect;
        EXPECT_TRUE(first.ok);
        EXPECT_EQ(first.width, w);
        EXPECT_EQ(first.height, h);
    } else {
        EXPECT_EQ(expect, "either");
    }
}

class HostileFileTest : public ::testing::TestWithParam<Entry> {};

TEST_P(HostileFileTest, LoadsWithinBoundsOrIsRefused) {
    const Entry& e = GetParam();
    SCOPED_TRACE(e.file + ": " + e.note);
    const fs::path path = kHostileDir / e.file;
    ASSERT_TRUE(fs::is_regular_file(path));
    // Heavy files make a picture of 100 million pixels or more: one hint is enough there,
    // the light ones go through every entry of the open dialog's filter.
    const std::vector<int> hints =
        e.heavy ? std::vector<int>{kFormatNone}
                : std::vector<int>{kFormatNone, kFormatBmp, kFormatGif, kFormatJpeg};
    const ChildReport report = LoadInChild(path.string(), hints);
    CheckReport(report, e.expect);
    std::printf("%s: %s, peak %ld MiB\n", e.file.c_str(),
                report.results.empty() || !report.results[0].ok ? "refused" : "loaded",
                report.peakKb / 1024);
}

std::string EntryName(const ::testing::TestParamInfo<Entry>& info) {
    std::string name = info.param.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Manifest, HostileFileTest, ::testing::ValuesIn(ReadManifest()), EntryName);

TEST(HostileManifest, ListsEveryFileOfTheFolder) {
    const std::vector<Entry> entries = ReadManifest();
    ASSERT_GE(entries.size(), 30u);
    std::size_t pictures = 0;
    for (const auto& item : fs::directory_iterator(kHostileDir)) {
        const std::string name = item.path().filename().string();
        if (name == "MANIFEST.tsv" || name == "make-hostile.py")
            continue;
        ++pictures;
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [&](const Entry& e) { return e.file == name; });
        EXPECT_TRUE(listed) << name << " is not in MANIFEST.tsv";
    }
    EXPECT_EQ(pictures, entries.size());
}

// Paths that name no picture file: nothing is read from them, nothing blocks.
class HostilePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("mosaikon-hostile-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(HostilePathTest, NonFilesAreRefusedWithoutReading) {
    // A pipe without a writer would block a plain read for ever.
    const fs::path fifo = dir / "pipe.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Larger than the kit reads at all: refused from its size, before a byte is read. The
    // file is sparse, so it takes no disk space.
    const fs::path huge = dir / "huge.bmp";
    {
        std::ofstream out(huge, std::ios::binary);
        out << "BM";
    }
    fs::resize_file(huge, kMaxPictureFileBytes + 1);

    const std::vector<std::string> paths = {
        "", (dir / "missing.png").string(), dir.string(), fifo.string(), "/dev/zero", huge.string(),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE("path '" + path + "'");
        const ChildReport report =
            LoadInChild(path, {kFormatNone, kFormatBmp, kFormatGif, kFormatJpeg});
        CheckReport(report, "refuse");
        EXPECT_LT(report.peakKb, 256L * 1024) << "the file was read";
    }
}

// Little-endian TIFF of width x height RGBA pixels (8 bits, unassociated alpha) in a single
// deflate strip of zeros.
std::string SingleStripTiff(std::uint32_t width, std::uint32_t height) {
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    std::string strip;
    const std::string zeros(1 << 20, '\0');
    std::uint64_t left = std::uint64_t{width} * height * 4;
    char out[1 << 16];
    while (true) {
        const std::uint64_t n = std::min<std::uint64_t>(left, zeros.size());
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(n);
        left -= n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            result = deflate(&z, flush);
            strip.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0);
        if (flush == Z_FINISH) {
            EXPECT_EQ(result, Z_STREAM_END);
            break;
        }
    }
    deflateEnd(&z);

    std::string tiff = "II*";
    auto u16 = [&](std::uint32_t v) {
        tiff.push_back(static_cast<char>(v & 255));
        tiff.push_back(static_cast<char>(v >> 8 & 255));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    tiff.push_back('\0');
    u32(8);
    const std::uint32_t entries = 10;
    const std::uint32_t bitsAt = 8 + 2 + entries * 12 + 4;
    const std::uint32_t stripAt = bitsAt + 8;
    auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t count,
                     std::uint32_t value) {
        u16(tag);
        u16(type);
        u32(count);
        if (type == 3 && count == 1) {
            u16(value);
            u16(0);
        } else {
            u32(value);
        }
    };
    u16(entries);
    entry(256, 4, 1, width);
    entry(257, 4, 1, height);
    entry(258, 3, 4, bitsAt); // bits per sample: 8, 8, 8, 8
    entry(259, 3, 1, 8);      // deflate
    entry(262, 3, 1, 2);      // RGB
    entry(273, 4, 1, stripAt);
    entry(277, 3, 1, 4); // samples per pixel
    entry(278, 4, 1, height);
    entry(279, 4, 1, static_cast<std::uint32_t>(strip.size()));
    entry(338, 3, 1, 2); // extra sample: unassociated alpha
    u32(0);
    for (int i = 0; i < 4; ++i)
        u16(8);
    return tiff + strip;
}

TEST_F(HostilePathTest, SingleStripTiffOfTheLargestPictureStaysWithinBounds) {
    // Exactly the kit's pixel limit in one strip: the file is half a megabyte, the strip
    // 512 MiB, the picture another 512 MiB. Made here rather than kept in the folder.
    const fs::path path = dir / "single-strip.tif";
    std::ofstream(path, std::ios::binary) << SingleStripTiff(16384, 8192);
    ASSERT_EQ(16384LL * 8192, kMaxPicturePixels);
    const ChildReport report = LoadInChild(path.string(), {kFormatNone});
    CheckReport(report, "either");
    std::printf("single-strip.tif: %s, peak %ld MiB\n",
                report.results.empty() || !report.results[0].ok ? "refused" : "loaded",
                report.peakKb / 1024);
}

// A progressive JPEG without picture data: `components` components sampled 1 x 1, a DC
// scan over all of them when `dcScan`, then `acScans` AC scans of the first component,
// each made only of end-of-band runs. The tables are the smallest that decode: DC table 0
// codes category 0, AC table 0 an end of block, AC table 1 an end-of-band run of 2^14 and
// 14 bits more, each with the single one-bit code 0.
std::string ProgressiveJpeg(int width, int height, int components, bool dcScan, int acScans) {
    auto segment = [](std::uint8_t marker, const std::string& body) {
        const std::size_t length = body.size() + 2;
        return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                           static_cast<char>(length & 255)} +
               body;
    };
    const std::string oneCode = std::string(1, '\x01') + std::string(15, '\0');
    std::string jpeg = "\xFF\xD8";
    jpeg += segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    jpeg += segment(0xC4, std::string(1, '\x00') + oneCode + std::string(1, '\x00') + "\x10" +
                              oneCode + std::string(1, '\x00') + "\x11" + oneCode + "\xE0");
    std::string frame = {8,
                         static_cast<char>(height >> 8),
                         static_cast<char>(height & 255),
                         static_cast<char>(width >> 8),
                         static_cast<char>(width & 255),
                         static_cast<char>(components)};
    for (int c = 1; c <= components; ++c)
        frame += std::string{static_cast<char>(c), '\x11', '\0'};
    jpeg += segment(0xC2, frame);

    const std::int64_t blocks = std::int64_t{(width + 7) / 8} * ((height + 7) / 8);
    if (dcScan) {
        std::string scan(1, static_cast<char>(components));
        for (int c = 1; c <= components; ++c)
            scan += std::string{static_cast<char>(c), '\0'};
        scan += std::string(3, '\0'); // coefficient 0 only, no approximation
        jpeg += segment(0xDA, scan);
        // One 0 bit (category 0) a block.
        jpeg += std::string(static_cast<std::size_t>((blocks * components + 7) / 8), '\0');
    }

    // The AC scan's entropy-coded data: runs of 16384 to 32767 blocks adding up to `blocks`.
    std::string bits;
    for (std::int64_t left = blocks; left > 0;) {
        const std::int64_t run = left > 32767 ? std::min<std::int64_t>(32767, left - 16384)
                                              : std::max<std::int64_t>(left, 16384);
        bits += '0';
        for (int b = 13; b >= 0; --b)
            bits += ((run - 16384) >> b & 1) != 0 ? '1' : '0';
        left -= run;
    }
    bits.append((8 - bits.size() % 8) % 8, '1');
    std::string data;
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        const auto byte = static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
        data += byte;
        if (byte == '\xFF')
            data += '\0';
    }
    const std::string acScan =
        segment(0xDA, std::string{'\x01', '\x01', '\x01', '\x01', '\x3F', '\0'}) + data;
    for (int i = 0; i < acScans; ++i)
        jpeg += acScan;
    return jpeg + "\xFF\xD9";
}

struct BoundCase {
    const char* name;
    int width;
    int height;
    int components;
    bool dcScan;
    int acScans;
    bool loads;
};

// Loads the file through the windows' whole-picture load and through the converter's
// streamed load, each in a child process of its own, and checks both against the case.
void CheckBothLoads(const fs::path& path, const BoundCase& c) {
    const ChildReport whole = LoadInChild(path.string(), {kFormatNone});
    const std::string expect =
        c.loads ? "load " + std::to_string(c.width) + "x" + std::to_string(c.height) : "refuse";
    {
        SCOPED_TRACE("whole-picture load");
        CheckReport(whole, expect);
    }
    const ChildRun streamed = RunInChild([&] {
        Picture pane;
        LoadedPicture loaded;
        const bool ok =
            LoadInputPicture(path.string(), kFormatNone, pane, kSizeFit, false, 0, 0, loaded);
        return ok ? std::to_string(loaded.width) + "x" + std::to_string(loaded.height)
                  : std::string("refused");
    });
    SCOPED_TRACE("streamed load");
    ASSERT_EQ(streamed.trouble, "");
    EXPECT_LE(streamed.peakKb, kMemoryBoundKb);
    EXPECT_EQ(streamed.output, c.loads ? std::to_string(c.width) + "x" + std::to_string(c.height)
                                       : std::string("refused"));
}

// The blocks all scans of a case decode.
std::int64_t ScanBlocks(const BoundCase& c) {
    const std::int64_t blocks = std::int64_t{(c.width + 7) / 8} * ((c.height + 7) / 8);
    return blocks * ((c.dcScan ? c.components : 0) + c.acScans);
}

// The most scans of the first component that fit the scan work after the DC scan, or one
// more.
constexpr int kScansThatFit = static_cast<int>(kit::kMaxJpegScanBlocks / (512 * 512));
constexpr int kColourScansThatFit = kScansThatFit - 3;

TEST_F(HostilePathTest, ProgressiveScanWorkIsBoundedAtTheLimit) {
    const BoundCase cases[] = {
        {"grey-at-limit", 4096, 4096, 1, false, kScansThatFit, true},
        {"grey-one-scan-over", 4096, 4096, 1, false, kScansThatFit + 1, false},
        // A scan counts the blocks of its own components only.
        {"colour-at-limit", 4096, 4096, 3, true, kColourScansThatFit, true},
        {"colour-one-scan-over", 4096, 4096, 3, true, kColourScansThatFit + 1, false},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The table sits on both sides of the limit, below the count of scans refused on
        // its own.
        ASSERT_EQ(ScanBlocks(c) <= kit::kMaxJpegScanBlocks, c.loads);
        ASSERT_LT(1 + c.acScans, 500);
        const fs::path path = dir / (std::string(c.name) + ".jpg");
        std::ofstream(path, std::ios::binary)
            << ProgressiveJpeg(c.width, c.height, c.components, c.dcScan, c.acScans);
        CheckBothLoads(path, c);
    }
}

TEST_F(HostilePathTest, ProgressiveMemoryIsBoundedWithThePicture) {
    // A progressive file holds 2 bytes a pixel per component until its last scan, and the
    // picture takes 4 more.
    const BoundCase cases[] = {
        {"grey-within", 8192, 8192, 1, true, 0, true},
        {"grey-over", 9000, 9000, 1, true, 0, false},
        {"colour-within", 6000, 6000, 3, true, 0, true},
        {"colour-over", 7000, 7000, 3, true, 0, false},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t bytes =
            std::int64_t{c.width} * c.height * (4 + 2 * static_cast<std::int64_t>(c.components));
        // Each case keeps clear of the limit by more than the decoder's own small buffers.
        ASSERT_EQ(bytes <= kit::kMaxJpegMemory, c.loads);
        ASSERT_GT(std::abs(bytes - kit::kMaxJpegMemory), 8LL * 1024 * 1024);
        const fs::path path = dir / (std::string(c.name) + ".jpg");
        std::ofstream(path, std::ios::binary)
            << ProgressiveJpeg(c.width, c.height, c.components, c.dcScan, c.acScans);
        CheckBothLoads(path, c);
    }
}

TEST_F(HostilePathTest, PaletteFilesThatAreNoFilesAreRefusedWithoutBlocking) {
    const fs::path fifo = dir / "pipe.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path shortFile = dir / "short.bin";
    std::ofstream(shortFile, std::ios::binary) << std::string(63, 'x');
    const fs::path longFile = dir / "long.bin";
    std::ofstream(longFile, std::ios::binary) << std::string(100, '\x40');

    struct Case {
        std::string path;
        bool loads;
    };
    const Case cases[] = {
        {fifo.string(), false},
        {dir.string(), false},
        {"/dev/zero", false},
        {(dir / "missing.bin").string(), false},
        {"", false},
        {shortFile.string(), false},
        {longFile.string(), true}, // only the first 64 bytes count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("palette '" + c.path + "'");
        const ChildRun run = RunInChild([&] {
            const std::optional<Palette> palette = LoadPaletteFile(c.path);
            return palette ? std::to_string((*palette)[15]) : std::string("refused");
        });
        ASSERT_EQ(run.trouble, "");
        EXPECT_EQ(run.output, c.loads ? std::to_string(MakeColor(64, 64, 64)) : "refused");
    }
}

} // namespace
} // namespace mosaikon
