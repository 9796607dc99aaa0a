// Bringing the charset to its limit for quality: a set of characters and an assignment of
// cells to them chosen to keep the output picture close to a target picture.
#pragma once

#include "charimage/C64CharImage.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mosaikon {

enum class ReduceMethod {
    Merge,   // merging similar characters with a growing tolerance (ReduceToFit)
    Cluster, // choosing characters and cells for the smallest visible difference
};

// The weight of structure against colour in ClusterToFit when none is given.
constexpr double kDefaultStructureWeight = 4.5;
constexpr double kMaxStructureWeight = 100.0;

// Told the share done (0-1) now and then by a slow reduction; returning false ends it early
// with a charset that fits (the merged one).
using ReduceProgress = std::function<bool(double done)>;

// "merge" and "cluster", and back.
const char* ReduceMethodName(ReduceMethod method);
std::optional<ReduceMethod> ReduceMethodByName(const std::string& name);

// Brings the charset to at most MaxChars characters (at least one). Every cell keeps its
// colour RAM value, and with it its mode and colours; a character is judged by how it
// renders in each cell that uses it, measured against `target` (the 320 x 200 picture the
// output should stay close to, normally the input picture). The result is never further
// from the target, as PictureDifference measures it, than ReduceToFit's. Nothing changes
// when the set already fits. A target of another size makes this ReduceToFit. Returns the
// final CharCount.
//
// structureWeight (0 to kMaxStructureWeight) adds the loss of the picture's structure
// (edges, texture) to the colour cost a character pays in a cell (see CharsetCluster.cpp);
// 0, or a weight outside that range, judges by colour alone.
int ClusterToFit(C64CharImage& image, const Picture& target, const Palette& palette,
                 double structureWeight = kDefaultStructureWeight,
                 const ReduceProgress& progress = {});

// ClusterToFit with each pixel's colour difference weighed: pixelWeights holds a weight per
// pixel of the target (row by row), such as DetailWeights gives to keep small, strong details.
// Weights of another count, or any outside 0-kMaxPixelWeight (or no number), are left out:
// that is ClusterToFit itself. The result is never further from the target than
// ReduceToFit's, as there.
constexpr float kMaxPixelWeight = 1000.0f;
int ClusterKeepingDetails(C64CharImage& image, const Picture& target, const Palette& palette,
                          double structureWeight, const std::vector<float>& pixelWeights,
                          const ReduceProgress& progress = {});

// The structure term ClusterToFit adds to the colour cost of each pixel: the squared error of
// its luma (as PictureStructure takes it, 0-1) times the pixel's weight, structureWeight
// times 10 over 2 v + 0.1, v the target's local variance of luma (LocalVariance; pixels near
// the edges take that of the nearest inner pixel). Taken pixel by pixel, it is the structure
// figure's own loss, the variance of the luma error over the sum of both pictures' variances
// plus a small constant, softened so that flat ground does not outweigh everything.
struct StructureTerm {
    std::vector<double> luma;   // the target's, per pixel, row by row
    std::vector<double> weight; // per pixel; empty: colour alone
};
// Empty weights for a weight of 0, one outside 0-kMaxStructureWeight or no number, and a
// target smaller than the structure figure's window.
StructureTerm StructureWeights(const Picture& target, double structureWeight);
// The term's mean over the pixels of a picture of the target's size; 0 for empty weights
// or a picture of another size.
double StructureLoss(const StructureTerm& term, const Picture& picture);

// Either method; trackBarPosition is the merge loop's (ReduceToFit).
int ReduceWithMethod(ReduceMethod method, C64CharImage& image, int trackBarPosition,
                     const Picture& target, const Palette& palette,
                     double structureWeight = kDefaultStructureWeight,
                     const ReduceProgress& progress = {});

} // namespace mosaikon
