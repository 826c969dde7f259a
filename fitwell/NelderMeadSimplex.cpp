/*
 * Runs the Nelder-Mead downhill simplex over one heap buffer that holds the n + 1 vertices, their
 * objective values and four work vectors. The constructor lays out that buffer and evaluates every
 * starting vertex. DoDownhillSimplex picks a Run<N> instance, which ranks the vertices, stops once
 * the relative spread of their values falls below the tolerance, and otherwise reflects, expands,
 * contracts or shrinks inside the same buffer. GetNMResults then reads the best vertex and the
 * figures Run stored. The four public single-step methods work on the same storage with the member
 * coefficients.
 */
#include "NelderMeadSimplex.h"

#include <cmath>
#include <cstdio>

namespace {
// Keeps the spread's denominator above zero when the best and worst values are both 0; the value
// is the double machine epsilon, 2^-52.
const double kSpreadEpsilon = 2.220446049250313e-16;
}

// A negative count is clamped to 0, which leaves one empty vertex and a single value slot.
NelderMeadSimplex::NelderMeadSimplex(int nParams, double *start, Objective func, double step)
    : m_nParams(nParams < 0 ? 0 : nParams)
    , m_func(func)
{
    const std::ptrdiff_t n = m_nParams;
    // For n = 3 the buffer holds 12 vertex doubles, 4 values and 12 work doubles, 28 in all.
    m_simplex = new double[(n + 1) * n + (n + 1) + 4 * n];
    m_values = m_simplex + (n + 1) * n;
    m_work = m_values + (n + 1);
    // Calls the objective n + 1 times; start must hold m_nParams values.
    GenerateInitialSimplex(start, step);
}

NelderMeadSimplex::~NelderMeadSimplex()
{
    delete[] m_simplex;
}

void NelderMeadSimplex::GenerateInitialSimplex(double *start, double step)
{
    double *first = Vertex(0);
    for (int j = 0; j < m_nParams; ++j)
        first[j] = start[j];
    m_values[0] = m_func(first);
    for (int i = 1; i <= m_nParams; ++i) {
        double *vertex = Vertex(i);
        for (int j = 0; j < m_nParams; ++j)
            vertex[j] = start[j];
        // Vertex i copies start and differs from it only in parameter i - 1.
        double &c = vertex[i - 1];
        // NaN compares unequal to 0, so it is scaled like any non-zero value.
        c = (c != 0.0) ? c * (1.0 + step) : step / 200.0;
        m_values[i] = m_func(vertex);
    }
}

int NelderMeadSimplex::DoDownhillSimplex(double tolerance, int maxIterations)
{
    // The logistic models have 3 to 8 parameters: with the count known the
    // compiler unrolls the vertex loops (same operations, same order).
    switch (m_nParams) {
    // With no parameters there is nothing to move: the best is vertex 0, whose value the
    // constructor already computed.
    case 0:
        m_bestIndex = 0;
        m_iterations = 0;
        m_tolReached = 0.0;
        return 0;
    case 2:
        Run<2>(tolerance, maxIterations);
        return 0;
    case 3:
        Run<3>(tolerance, maxIterations);
        return 0;
    case 4:
        Run<4>(tolerance, maxIterations);
        return 0;
    case 5:
        Run<5>(tolerance, maxIterations);
        return 0;
    case 6:
        Run<6>(tolerance, maxIterations);
        return 0;
    case 7:
        Run<7>(tolerance, maxIterations);
        return 0;
    case 8:
        Run<8>(tolerance, maxIterations);
        return 0;
    default:
        // Counts of 1 and of more than 8 read n at run time and use the work vectors in the heap
        // buffer.
        Run<0>(tolerance, maxIterations);
        return 0;
    }
}

template <int N>
void NelderMeadSimplex::Run(double tolerance, int maxIterations)
{
    const int n = N > 0 ? N : m_nParams;
    double *const vertices = m_simplex;
    double *const values = m_values;
    // With the count fixed the work vectors live on the stack, apart from
    // the vertices, so the centroid sums stay in registers.
    double local[N > 0 ? 4 * N : 1];
    double *const work = N > 0 ? local : m_work;
    double *const centroid = work;
    double *const reflected = centroid + n;
    double *const expanded = reflected + n;
    double *const contracted = expanded + n;
    const double reflection = m_reflection;
    const double expansion = m_expansion;
    const double contraction = m_contraction;
    const double shrink = m_shrink;
    const Objective func = m_func;
    auto vertex = [vertices, n](int i) { return vertices + static_cast<std::ptrdiff_t>(i) * n; };
    // Copies a point into vertex index and stores its value, keeping the vertex and its value in
    // step.
    auto replace = [&](int index, double const *point, double value) {
        double *target = vertex(index);
        #pragma GCC unroll 9
        for (int j = 0; j < n; ++j)
            target[j] = point[j];
        values[index] = value;
    };

    int k = 0;
    for (;;) {
        // Ranking: first index on ties; NaN fails every comparison.
        // The values held in locals so the compiler can select without
        // branches.
        int l = 0;
        // l ends on the lowest value and h on the highest; when all values are equal, both stay 0.
        int h = 0;
        double fl = values[0];
        double fh = values[0];
        #pragma GCC unroll 9
        for (int i = 1; i <= n; ++i) {
            const double v = values[i];
            const bool lower = v < fl;
            const bool higher = v > fh;
            l = lower ? i : l;
            fl = lower ? v : fl;
            h = higher ? i : h;
            fh = higher ? v : fh;
        }
        // s, the second highest, starts at the first index that is not h and skips h. For the
        // values {3, 1, 5}, h is 2 and s ends at 0.
        int s = (h == 0) ? 1 : 0;
        double fs = values[s];
        #pragma GCC unroll 9
        for (int i = s + 1; i <= n; ++i) {
            const double v = values[i];
            const bool higher = i != h && v > fs;
            s = higher ? i : s;
            fs = higher ? v : fs;
        }

        // The relative spread of the values: fl = 1 and fh = 1.1 give 2 * 0.1 / 2.1, about 0.095.
        // A NaN spread fails the test below, so the run goes on.
        const double spread = 2.0 * (fh - fl) / (std::fabs(fl) + std::fabs(fh) + kSpreadEpsilon);
        // The test runs before any step, so m_iterations counts only completed steps.
        if (tolerance > spread) {
            m_bestIndex = l;
            m_iterations = k;
            m_tolReached = spread;
            return;
        }

        // Sum of the vertices other than h in index order, then / n.
        if (N > 0) {
            double sum[N > 0 ? N : 1];
            #pragma GCC unroll 9
            for (int j = 0; j < n; ++j)
                sum[j] = 0.0;
            #pragma GCC unroll 9
            for (int i = 0; i <= n; ++i) {
                double const *v = vertex(i);
                if (i != h) {
                    #pragma GCC unroll 9
                    for (int j = 0; j < n; ++j)
                        sum[j] += v[j];
                }
            }
            #pragma GCC unroll 9
            for (int j = 0; j < n; ++j)
                centroid[j] = sum[j] / n;
        } else {
            #pragma GCC unroll 9
            for (int j = 0; j < n; ++j) {
                double sum = 0.0;
                #pragma GCC unroll 9
                for (int i = 0; i <= n; ++i) {
                    if (i != h)
                        sum += vertex(i)[j];
                }
                centroid[j] = sum / n;
            }
        }

        double const *worst = vertex(h);
        #pragma GCC unroll 9
        for (int j = 0; j < n; ++j)
            reflected[j] = centroid[j] + reflection * (centroid[j] - worst[j]);
        const double fr = func(reflected);

        // The reflection beats the best vertex, so a point twice as far beyond the centroid is
        // tried as well.
        if (fr < fl) {
            #pragma GCC unroll 9
            for (int j = 0; j < n; ++j)
                expanded[j] = reflected[j] + expansion * (reflected[j] - centroid[j]);
            const double fe = func(expanded);
            if (fe < fr)
                replace(h, expanded, fe);
            else
                replace(h, reflected, fr);
        } else if (fr < values[s]) {
            replace(h, reflected, fr);
        } else {
            // worst points into vertex h, so once the reflection replaces it, the contraction
            // below starts from the reflected point and values[h] becomes fr.
            if (fr < fh)
                replace(h, reflected, fr);
            #pragma GCC unroll 9
            for (int j = 0; j < n; ++j)
                contracted[j] = centroid[j] + contraction * (worst[j] - centroid[j]);
            const double fc = func(contracted);
            // The contraction is compared with the current value at h, which is fr when the
            // reflection was taken above.
            if (fc < values[h]) {
                replace(h, contracted, fc);
            } else {
                // Shrinks every vertex halfway toward the best one and evaluates each again, n
                // calls in all; the best keeps its value.
                double const *best = vertex(l);
                #pragma GCC unroll 9
                for (int i = 0; i <= n; ++i) {
                    if (i == l)
                        continue;
                    double *v = vertex(i);
                    #pragma GCC unroll 9
                    for (int j = 0; j < n; ++j)
                        v[j] = best[j] + shrink * (v[j] - best[j]);
                }
                #pragma GCC unroll 9
                for (int i = 0; i <= n; ++i) {
                    if (i != l)
                        values[i] = func(vertex(i));
                }
            }
        }

        ++k;
        // k is compared only after an increment from 0, so a limit of 0 or less is never met. The
        // index and spread stored here come from this pass's ranking, made before the step.
        if (k == maxIterations) {
            std::fprintf(stdout, "Reaching the allowed number of iterations: %d\n", maxIterations);
            std::fflush(stdout);
            m_bestIndex = l;
            m_iterations = maxIterations;
            m_tolReached = spread;
            return;
        }
    }
}

double NelderMeadSimplex::GetNMResults(double *&best, double &tolReached, int &iterations)
{
    // Returns a pointer into the buffer, which is valid only while this object lives.
    best = Vertex(m_bestIndex);
    tolReached = m_tolReached;
    iterations = m_iterations;
    return m_values[m_bestIndex];
}

double NelderMeadSimplex::ExpandSimplex(double *out, double *a, double *b)
{
    // out = b + 2 (b - a) with the default coefficient; for example, a = 0 and b = 1 give 3. out
    // must hold m_nParams values.
    for (int j = 0; j < m_nParams; ++j)
        out[j] = b[j] + m_expansion * (b[j] - a[j]);
    return m_func(out);
}

double NelderMeadSimplex::ContractSimplex(double *out, double *a, double *b)
{
    // With the coefficient 0.5, out is the midpoint of a and b.
    for (int j = 0; j < m_nParams; ++j)
        out[j] = a[j] + m_contraction * (b[j] - a[j]);
    return m_func(out);
}

// Overwrites both the vertex and its stored value, so the ranking sees the new point.
void NelderMeadSimplex::ReplaceWorstPoint(double *point, double value, int index)
{
    double *target = Vertex(index);
    for (int j = 0; j < m_nParams; ++j)
        target[j] = point[j];
    m_values[index] = value;
}

// Moves every vertex but best halfway toward it without evaluating the objective; the values in
// m_values go stale until the caller evaluates the moved vertices again.
void NelderMeadSimplex::CompressSimplex(int best)
{
    double const *b = Vertex(best);
    for (int i = 0; i <= m_nParams; ++i) {
        if (i == best)
            continue;
        double *v = Vertex(i);
        for (int j = 0; j < m_nParams; ++j)
            v[j] = b[j] + m_shrink * (v[j] - b[j]);
    }
}
