// Bringing the charset to its limit for quality: a set of characters and an assignment of
// cells to them chosen to keep the output picture close to a target picture.
#pragma once

#include "charimage/C64CharImage.h"

#include <functional>
#include <optional>
#include <string>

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

// Either method; trackBarPosition is the merge loop's (ReduceToFit).
int ReduceWithMethod(ReduceMethod method, C64CharImage& image, int trackBarPosition,
                     const Picture& target, const Palette& palette,
                     double structureWeight = kDefaultStructureWeight,
                     const ReduceProgress& progress = {});

} // namespace mosaikon
