// The difference figure of many output pictures made of one palette's colours, all measured
// against one input picture: where an output pixel's blurred neighbourhood is its own colour
// throughout, its CIEDE2000 difference to the input pixel depends only on the pixel and that
// colour, and is worked out once and kept (at most 16 per pixel). The figure is the very
// number PictureDifference gives, to the last bit.
#pragma once

#include "reduce/PictureDifference.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace mosaikon {

class PaletteDifference {
public:
    // The input picture blurred and in CIELAB (as BlurredLab gives it).
    PaletteDifference(std::vector<Lab> input, const Palette& palette);
    PaletteDifference(const PaletteDifference&) = delete;
    PaletteDifference& operator=(const PaletteDifference&) = delete;

    // PictureDifference(input, output), for any output; pixels of colours outside the palette
    // are simply worked out in full. Safe to call from several threads at once.
    std::optional<double> operator()(const Picture& output) const;

    // Whether `first` is at most as far from the input as `second`: the sums of their
    // pixels' differences compared, the pixels whose blurred values agree left out of both
    // (they add the same to each), as a reduction compares its result with another.
    // Nothing for outputs of another size. Safe to call from several threads at once.
    std::optional<bool> AtMostAsFar(const Picture& first, const Picture& second) const;

    // How many differences have been kept so far (for the tests).
    std::size_t Kept() const;

private:
    struct Colour {
        std::uint32_t pixel; // the last pixel looked up
        std::size_t index;   // its palette index; 16: none
    };
    double PixelDifference(std::size_t i, const std::array<float, 3>& blurred, std::uint32_t pixel,
                           Colour& colour) const;

    std::vector<Lab> input_;
    std::array<std::uint32_t, 16> pixels_{}; // the palette as scan-line pixels
    // The blurred value and CIELAB of a neighbourhood of one colour throughout.
    std::array<std::array<float, 3>, 16> flat_{};
    std::array<Lab, 16> flatLab_{};
    // [pixel * 16 + colour]; below zero: not worked out yet. Threads that meet the same empty
    // entry work out the same number.
    std::unique_ptr<std::atomic<double>[]> kept_;
};

} // namespace mosaikon
