#pragma once

// The security policy's permission numbers that the experiment views ask for.
namespace ExperimentPermissions {

// Mark wells as outliers: the optimisations that exclude wells.
constexpr int MarkOutliers = 102;
// Edit plates and groups: add, rename and remove experiments, curves and
// sample groups, and drop plate groups on them.
constexpr int EditPlates = 104;

} // namespace ExperimentPermissions
