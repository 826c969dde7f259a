#pragma once

#include "fitwell_export.h"

#include <cstddef>

// Minimises a function of n real parameters by the Nelder-Mead downhill
// simplex method, without derivatives. Built per fit, locally; owns its
// vertices. The objective is a plain function of the parameter vector: the
// models hand it their data through class-wide members.
class FITWELL_EXPORT NelderMeadSimplex
{
public:
    using Objective = double (*)(double *);

    // The first vertex is start; each other vertex moves one parameter by
    // step relative to its value (by step / 200 when it is 0).
    static constexpr double DefaultStep = 0.05;
    NelderMeadSimplex(int nParams, double *start, Objective func, double step = DefaultStep);
    ~NelderMeadSimplex();

    NelderMeadSimplex(const NelderMeadSimplex &) = delete;
    NelderMeadSimplex &operator=(const NelderMeadSimplex &) = delete;

    // A limit of 0 or less never stops the run by count. Returns 0.
    int DoDownhillSimplex(double tolerance, int maxIterations);

    // best points into the minimiser's storage (valid while it lives); the
    // result is the stored objective value of the best vertex.
    double GetNMResults(double *&best, double &tolReached, int &iterations);

    double ExpandSimplex(double *out, double *a, double *b);
    double ContractSimplex(double *out, double *a, double *b);
    void ReplaceWorstPoint(double *point, double value, int index);
    void CompressSimplex(int best);

private:
    void GenerateInitialSimplex(double *start, double step);
    // The run with the parameter count fixed at compile time (N > 0) or
    // read from m_nParams (N = 0).
    template <int N>
    void Run(double tolerance, int maxIterations);
    double *Vertex(int i) const { return m_simplex + static_cast<std::ptrdiff_t>(i) * m_nParams; }

    int m_nParams;
    // One buffer: the n + 1 vertices (n doubles each, one after the other),
    // their values, then the run's four work vectors.
    double *m_simplex = nullptr;
    double *m_values = nullptr;
    double *m_work = nullptr;
    Objective m_func;
    int m_bestIndex = 0;
    int m_iterations = 0;
    double m_tolReached = 0.0;
    double m_reflection = 1.0;
    double m_expansion = 2.0;
    double m_contraction = 0.5;
    double m_shrink = 0.5;
};
