// The CharPad project reader (what "Open logo..." and --logo read besides data files). A
// project it takes gives a logo within the C64's bounds whose data file reads back to the same
// logo; written as a project again, that logo reads back to the same data file whenever each
// character a cell uses is the lowest of the 256 with its bytes (as in every logo the program
// makes).
#include "formats/CharPadFile.h"
#include "formats/ToolchainExports.h"
#include "fuzz/FuzzCheck.h"
#include "palette/PaletteModel.h"

#include <array>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    const LogoReadResult read = ReadCharPadProject(data, size);
    FUZZ_CHECK((read.image == nullptr) != read.error.empty());
    if (!read.image) {
        return 0;
    }
    FUZZ_CHECK(IsCharPadProject(data, size));
    C64CharImage& image = *read.image;
    FUZZ_CHECK(image.BackgroundColor < 16 && image.Multicolor1 < 16 && image.Multicolor2 < 16);
    FUZZ_CHECK(image.CharCount >= 1 && image.CharCount <= kPrgCharsetCapacity);
    FUZZ_CHECK(image.HiresCount + image.MultiCount == kCellCount);
    std::array<bool, kPrgCharsetCapacity> used{};
    for (std::size_t cell = 0; cell < kCellCount; ++cell) {
        FUZZ_CHECK(image.ColorRam[cell] < 16);
        FUZZ_CHECK(image.ScreenCodes[cell] >= 0 && image.ScreenCodes[cell] < image.CharCount);
        used[static_cast<std::size_t>(image.ScreenCodes[cell])] = true;
    }

    const std::array<std::uint8_t, kPrgFileSize> prg = image.BuildPrgImage();
    const LogoReadResult again = ReadLogo(prg.data(), prg.size());
    FUZZ_CHECK(again.image && again.image->BuildPrgImage() == prg);

    bool lowest = true;
    for (std::size_t k = 0; k < used.size() && lowest; ++k)
        for (std::size_t j = 0; j < k && used[k]; ++j)
            if (image.Charset[j] == image.Charset[k]) {
                lowest = false;
                break;
            }
    if (lowest) {
        const auto project = CharPadProjectBytes(image);
        const LogoReadResult back = ReadCharPadProject(project.data(), project.size());
        FUZZ_CHECK(back.image && back.image->BuildPrgImage() == prg);
    }
    Picture picture;
    DrawCharImage(image, picture, VicePreset());
    FUZZ_CHECK(picture.width == Picture::kWidth && picture.height == Picture::kHeight);
    return 0;
}
