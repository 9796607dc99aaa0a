// The converter's command-line parsing. The input is split at zero bytes into arguments.
// Parsing never throws, and a command line it accepts holds only choices the windows offer.
#include "cli/CliOptions.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    using namespace mosaikon::cli;
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(static_cast<char>(data[i]));
    }
    if (args.size() > 64)
        return 0; // longer command lines find nothing new and only slow the search

    const ParseOutcome outcome = ParseCommandLine(args);
    switch (outcome.kind) {
    case ParseOutcome::Kind::Run: {
        const CliOptions& o = outcome.options;
        FUZZ_CHECK(o.formatHint >= 0 && o.formatHint <= 3);
        FUZZ_CHECK(o.sizeIndex == kSizeOriginal || o.sizeIndex == kSizeFit);
        FUZZ_CHECK(!o.keepAspect || o.sizeIndex == kSizeFit);
        FUZZ_CHECK(o.ditheringIndex == kDitherNone || o.ditheringIndex == kDitherStevensonArce);
        FUZZ_CHECK(o.brightnessIndex == kBrightnessNormal ||
                   o.brightnessIndex == kBrightnessReduced);
        FUZZ_CHECK(o.resolutionIndex == kResolutionMultiHires ||
                   o.resolutionIndex == kResolutionMultiOnly);
        FUZZ_CHECK(o.maxChars >= kMinChars && o.maxChars <= kMaxChars && o.maxChars % 8 == 0);
        if (o.registers) {
            for (const int r :
                 {o.registers->background, o.registers->multicolor1, o.registers->multicolor2})
                FUZZ_CHECK(r >= 0 && r <= 15);
        }
        break;
    }
    case ParseOutcome::Kind::Help:
    case ParseOutcome::Kind::Version:
    case ParseOutcome::Kind::UsageError:
        FUZZ_CHECK(!outcome.message.empty());
        break;
    }
    return 0;
}
