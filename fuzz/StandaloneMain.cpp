// Runs a fuzz target's entry point once over every file named on the command line (a folder
// stands for the files in it), without libFuzzer. The replay tests use it so that every
// corpus and crash input is run in the ordinary and the sanitizer builds with the usual
// compiler.
//
//   replay_TARGET [-rss_limit_mb=N] PATH...
//
// Exits with 1 when a path cannot be read or the peak resident memory of the run exceeds
// the limit (1024 MiB unless given; not checked under AddressSanitizer, whose shadow
// memory is counted as well). A fault in the target aborts the run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif
#else
constexpr bool kUnderAsan = false;
#endif

bool ReadFile(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The files to run: a file as given, a folder's regular files sorted by name; hidden files
// (a folder's .gitkeep) are no inputs. A missing folder counts as empty.
bool CollectInputs(const std::string& arg, std::vector<fs::path>& inputs) {
    std::error_code ec;
    const fs::path path(arg);
    if (fs::is_directory(path, ec)) {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(path, ec)) {
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                found.push_back(entry.path());
        }
        if (ec)
            return false;
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
        return true;
    }
    if (!fs::exists(path, ec))
        return true;
    inputs.push_back(path);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);

    long rssLimitMb = 1024;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string limitFlag = "-rss_limit_mb=";
        if (arg.rfind(limitFlag, 0) == 0) {
            rssLimitMb = std::strtol(arg.c_str() + limitFlag.size(), nullptr, 10);
            continue;
        }
        if (!CollectInputs(arg, inputs)) {
            std::fprintf(stderr, "cannot list %s\n", arg.c_str());
            return 1;
        }
    }

    std::vector<std::uint8_t> bytes;
    for (const auto& input : inputs) {
        if (!ReadFile(input, bytes)) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        std::fprintf(stderr, "running %s (%zu bytes)\n", input.c_str(), bytes.size());
        // A copy of exactly the input's size, so that a read past the end is seen.
        auto* copy = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
        if (copy == nullptr)
            return 1;
        std::copy(bytes.begin(), bytes.end(), copy);
        LLVMFuzzerTestOneInput(copy, bytes.size());
        std::free(copy);
    }

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const long peakMb = usage.ru_maxrss / 1024;
    std::fprintf(stderr, "%zu inputs run, peak resident memory %ld MiB\n", inputs.size(), peakMb);
    if (!kUnderAsan && rssLimitMb > 0 && peakMb > rssLimitMb) {
        std::fprintf(stderr, "peak resident memory above the limit of %ld MiB\n", rssLimitMb);
        return 1;
    }
    return 0;
}
