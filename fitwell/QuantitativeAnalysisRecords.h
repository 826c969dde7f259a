#pragma once

// Records and value codes that cross libFitwell's boundary: the caller's
// analysis parameters, the model codes, the per-sample flags and the details
// of a fitted curve. Plain values, copied freely.

// Model code of a standard curve; the numbers are stored in files and logs.
enum SCTypes : int {
    SC_Linear = 2,
    SC_CubicSpline = 3,
    SC_Uni4PL = 4,
    SC_Uni5PL = 5,
    SC_TwoComponent4PL = 6,
    SC_TwoComponent5PL = 8,
    SC_Robust4PL = 9,
    SC_Robust5PL = 10,
    SC_StdFormula4PL = 14,
    SC_StdFormula5PL = 15,
    SC_CIA4PL = 16,
    SC_CIA5PL = 17,
    SC_CIARobust4PL = 18,
    SC_CIARobust5PL = 19
};

// Where a back-calculated concentration lies relative to the curve's limits.
enum FittedConcFlag : int {
    FCF_InRange = 0,
    FCF_BelowLOD = 1,
    FCF_BelowLLOQ = 2,
    FCF_AboveMax = 3
};

// How a back-calculated concentration was obtained.
enum BackCalcFlag : int {
    BCF_CurveInverse = 0,
    BCF_Underflow = 1,
    BCF_Overflow = 2,
    BCF_TopExtrapolation = 3
};

// The caller's analysis parameters. The caller owns the record; the facade and
// every model keep a pointer to it, so later changes apply to the next
// computation.
struct QuantitativeAnalysisParams {
    int reserved = 0;               // set by the program, read by nothing here
    double mddCoefficient = 2.5;    // standard deviations above the blank for the MDC
    double lodCoefficient = 2.5;    // standard deviations above the blank for the LoD
    int lloqRecoveryBias = 20;      // percent: a level's recovery must lie within 100 +/- this
    int lloqCvLimit = 20;           // percent: a level's CV must not exceed this
};

// Details of one fitted model, refreshed from the model after each fit.
// The curve parameters are those of y = A + (D - A) / (1 + (C / (x + 1e-10))^B)^E
// with A = bottom, B = hillSlope, C = ic50, D = top, E = asymmetry.
struct FittedCurveDetails {
    double bottom = 0;
    double hillSlope = 0;
    double ic50 = 0;
    double top = 0;
    double asymmetry = 0;
    int curveType = SC_Uni4PL;
    double rSquared = 0;
    double fitStdError = 0;
    double lod = -1;
    double lloq = -1;
    double mdc = -1;
};
