// Character images the logo's file formats are tested with: made up ones that reach the
// limits, and photographs as the windows convert them.
#pragma once

#include "PhotoImage.h"
#include "tests/charimage/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace mosaikon::testing {

// Characters NumberedChar(0 .. chars-1) spread over the screen in colours 0 .. colours-1.
inline std::unique_ptr<C64CharImage> NumberedImage(int chars, int colours) {
    auto image = std::make_unique<C64CharImage>();
    image->SetRegisters(11, 12, 13);
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto c = NumberedChar((cell * 37) % chars);
        image->AddCell(static_cast<std::uint8_t>((cell * 5) % colours), c.data(), cell);
    }
    return image;
}

struct LogoCase {
    const char* name;
    std::function<std::unique_ptr<C64CharImage>()> make;
};

inline void PrintTo(const LogoCase& k, std::ostream* os) {
    *os << k.name;
}

inline std::string LogoCaseName(const ::testing::TestParamInfo<LogoCase>& param) {
    return param.param.name;
}

// Blank characters in use, one of them the highest code: the count cannot come from the
// character bytes alone.
inline std::unique_ptr<C64CharImage> BlankLastImage() {
    auto image = NumberedImage(40, 16);
    image->Charset[39] = {};
    return image;
}

inline const LogoCase kLogoCases[] = {
    {"NeverConverted", [] { return std::make_unique<C64CharImage>(); }},
    {"OneCharHires", [] { return NumberedImage(1, 8); }},
    {"AllCharsEveryColour", [] { return NumberedImage(256, 16); }},
    {"BlankLast", BlankLastImage},
    {"Coffee128", [] { return PhotoCharImage("coffee", kDitherNone, kResolutionMultiHires, 128); }},
    {"ChelseaMultiOnly",
     [] { return PhotoCharImage("chelsea", kDitherStevensonArce, kResolutionMultiOnly, 200); }},
};

} // namespace mosaikon::testing
