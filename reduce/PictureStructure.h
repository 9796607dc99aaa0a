// How well one picture keeps the structure of another: the mean structural similarity
// (SSIM, Wang, Bovik, Sheikh and Simoncelli 2004) of their luma.
#pragma once

#include "palette/Color.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mosaikon {

// Luma = 0.2125 R + 0.7154 G + 0.0721 B of the sRGB values taken as 0-1 (no linearisation).
constexpr double kLumaRed = 0.2125;
constexpr double kLumaGreen = 0.7154;
constexpr double kLumaBlue = 0.0721;
// The window: a Gaussian of sigma 1.5 over 11 x 11 pixels (weights summing to 1).
constexpr double kStructureSigma = 1.5;
constexpr int kStructureRadius = 5;
// The stabilising constants (K1 L)^2 and (K2 L)^2 with K1 = 0.01, K2 = 0.03, L = 1.
constexpr double kStructureC1 = 0.01 * 0.01;
constexpr double kStructureC2 = 0.03 * 0.03;

// The luma of a scan-line pixel (blue in bits 0-7, green 8-15, red 16-23), 0-1.
double Luma(std::uint32_t pixel);

// One picture's side of the figure: its luma, and the window's weighted mean of the luma and
// of its square around every pixel at least kStructureRadius from every edge (those pixels
// row by row, (width - 10) x (height - 10) of them). Empty for a picture smaller than the
// window.
struct StructureSide {
    int width = 0;
    int height = 0;
    std::vector<double> luma;       // width x height
    std::vector<double> mean;       // the inner pixels
    std::vector<double> meanSquare; // the inner pixels
};
StructureSide PrepareStructure(const Picture& picture);

// The window's weighted population variance of the luma around each inner pixel.
std::vector<double> LocalVariance(const StructureSide& side);

// The mean SSIM over the pixels at least kStructureRadius from every edge, population
// variances and covariance: 1 for identical pictures, lower the less the second keeps the
// first's structure. Nothing when the pictures differ in size or are smaller than the
// window (11 x 11).
std::optional<double> PictureStructure(const Picture& first, const Picture& second);
// The same with the first picture prepared (as PrepareStructure gives it): about half the
// work, for a picture measured against many others.
std::optional<double> PictureStructure(const StructureSide& first, const Picture& second);

// The figure with four decimals, "0.4251".
std::string StructureText(double structure);

} // namespace mosaikon
