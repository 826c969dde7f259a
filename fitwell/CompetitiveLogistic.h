#pragma once

#include "QuantitativeAnalysisRecords.h"

#include <algorithm>
#include <cmath>

// The falling logistic curve shared by the two competitive-assay models:
// y = D + (A - D) / (1 + (x / C)^B)^E. Nothing is added to x: with B < 0 a
// concentration of 0 gives the top D.
namespace CompetitiveLogistic {

inline double evaluate(double a, double b, double c, double d, double e, double x)
{
    return (a - d) / std::pow(std::pow(x / c, b) + 1, e) + d;
}

// The inverse for a response strictly between the curve's ends; the models
// give responses at or beyond an end its fixed concentration first
// (CurveFit::logisticInverseAtEnd).
inline double inverse(double a, double b, double c, double d, double e, double y)
{
    return c * std::pow(std::pow((a - d) / (y - d + 1e-10), 1 / e) - 1, 1 / b);
}

} // namespace CompetitiveLogistic
