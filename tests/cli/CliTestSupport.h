// Helpers of the converter tests: a scratch folder, whole-file reads, the photographs.
#pragma once

#include "cli/Converter.h"
#include "palette/Color.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mosaikon::cli::testing {

// Gives the converter tests their surroundings: photographs by name, scratch files, BMP data and
// two ways to run the converter. A test typically writes its input into a scratch folder, runs the
// converter with paths inside that folder and reads the results back before the folder object is
// destroyed. The BMP reader and writer work on the bytes directly, so results are not judged by
// the converter's own encoder. One runner calls the converter in this process with string streams;
// the other starts the real binary and collects its output through files in the scratch folder.
inline std::string Photo(const char* name) {
    return std::string(MOSAIKON_PHOTOS_DIR) + "/" + name;
}

// A file that cannot be opened gives an empty list, so callers notice it by the size.
inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own for each test, removed afterwards.
class ScratchDir {
public:
    // ADD_FAILURE is used below because the ASSERT macros return from the function, which a
    // constructor does not allow.
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mosaikon-cli-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot create a scratch folder";
        // mkdtemp has replaced the six X's in place, so the string now holds the real name.
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        // The overload with an error code does not throw on a file system error; an exception
        // leaving a destructor would end the test program.
        std::filesystem::remove_all(path_, ec);
    }
    // Two owners of one folder would mean that the first to go deletes the files of the other.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Returns a string so that the result fits straight into an argument list. Nothing is created.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The pixels of a 32-bit bottom-up BMP as the converter writes them, read field by field
// (blue, green, red; the fourth byte must be 0). Empty when the layout is not that.
inline std::vector<std::uint32_t> ReadBmp32Pixels(const std::vector<std::uint8_t>& b, int width,
                                                  int height) {
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
               (static_cast<std::uint32_t>(b[at + 2]) << 16) |
               (static_cast<std::uint32_t>(b[at + 3]) << 24);
    };
    const std::size_t size = 54 + static_cast<std::size_t>(width) * height * 4;
    // The size is compared first, so the header bytes read after it exist. For 320 x 200 it is 54
    // + 256000 = 256054.
    if (b.size() != size || b[0] != 'B' || b[1] != 'M' || u32(2) != size || u32(10) != 54 ||
        u32(18) != static_cast<std::uint32_t>(width) ||
        u32(22) != static_cast<std::uint32_t>(height) || b[28] != 32)
        return {};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The file stores the bottom row first: for height 200, picture row 0 is file row 199.
            const std::size_t at = 54 + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
            if (b[at + 3] != 0)
                return {};
            pixels[static_cast<std::size_t>(y) * width + x] = u32(at);
        }
    return pixels;
}

// A 24-bit bottom-up BMP of the picture (width a multiple of 4, so rows need no padding).
inline std::vector<std::uint8_t> EncodeBmp24(const Picture& p) {
    const std::uint32_t dataSize = static_cast<std::uint32_t>(p.width * p.height * 3);
    std::vector<std::uint8_t> b(54 + dataSize, 0);
    // Writes the low byte first, whatever the byte order of the machine.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54 + dataSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(p.width));
    put32(22, static_cast<std::uint32_t>(p.height));
    b[26] = 1;
    b[28] = 24;
    put32(34, dataSize);
    std::size_t at = 54;
    for (int y = p.height - 1; y >= 0; --y)
        for (int x = 0; x < p.width; ++x) {
            // Blue is the low byte and goes first: 0x336699 is stored as 99, 66, 33.
            const std::uint32_t v = p.At(x, y);
            b[at++] = static_cast<std::uint8_t>(v);
            b[at++] = static_cast<std::uint8_t>(v >> 8);
            b[at++] = static_cast<std::uint8_t>(v >> 16);
        }
    return b;
}

struct ProcessResult {
    // Stays -1 when the process could not be started or was ended by a signal.
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the binary with stdout and stderr going to files in the scratch folder. A file size
// limit makes every write beyond it fail (SIGXFSZ ignored, so write returns an error).
inline ProcessResult Spawn(const std::vector<std::string>& args, const ScratchDir& dir,
                           rlim_t fileSizeLimit = RLIM_INFINITY) {
    const std::string outPath = dir / "stdout.txt";
    const std::string errPath = dir / "stderr.txt";
    std::vector<std::string> argvStrings = {MOSAIKON_CLI_PATH};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    // These pointers refer into argvStrings, which must not change from here until execv.
    std::vector<char*> argv;
    for (auto& s : argvStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    // The child leaves through _exit, so it neither flushes buffers copied from the parent nor
    // runs gtest's cleanup. 126 means that its setup failed, 127 that the binary could not be
    // started.
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(126);
        if (fileSizeLimit != RLIM_INFINITY) {
            ::signal(SIGXFSZ, SIG_IGN);
            // The limit survives execv and also covers the two capture files.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ProcessResult result;
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return result;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after waitpid, when the child has finished writing.
    const auto out = ReadBytes(outPath);
    const auto err = ReadBytes(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    return result;
}

// RunCli in this process, its streams caught.
struct RunResult {
    int code;
    std::string out;
    std::string err;
};

// The last parameter lets a test claim that the error stream is a terminal.
inline RunResult RunInProcess(const std::vector<std::string>& args, bool errIsTerminal = false) {
    std::ostringstream out, err;
    const int code = RunCli(args, out, err, errIsTerminal);
    return {code, out.str(), err.str()};
}

// Names parameterised cases after their `name` field.
template <typename Case> std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

} // namespace mosaikon::cli::testing
