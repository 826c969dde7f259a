#include "NelderMeadSimplex.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {
const double kSpreadEpsilon = 2.220446049250313e-16;
}

NelderMeadSimplex::NelderMeadSimplex(int nParams, double *start, Objective func, double step)
    : m_nParams(nParams < 0 ? 0 : nParams)
    , m_func(func)
{
    m_simplex = new double *[m_nParams + 1];
    for (int i = 0; i <= m_nParams; ++i)
        m_simplex[i] = new double[m_nParams];
    m_values = new double[m_nParams + 1];
    GenerateInitialSimplex(start, step);
}

NelderMeadSimplex::~NelderMeadSimplex()
{
    for (int i = 0; i <= m_nParams; ++i)
        delete[] m_simplex[i];
    delete[] m_simplex;
    delete[] m_values;
}

void NelderMeadSimplex::GenerateInitialSimplex(double *start, double step)
{
    for (int j = 0; j < m_nParams; ++j)
        m_simplex[0][j] = start[j];
    m_values[0] = m_func(m_simplex[0]);
    for (int i = 1; i <= m_nParams; ++i) {
        for (int j = 0; j < m_nParams; ++j)
            m_simplex[i][j] = start[j];
        double &c = m_simplex[i][i - 1];
        // NaN compares unequal to 0, so it is scaled like any non-zero value.
        c = (c != 0.0) ? c * (1.0 + step) : step / 200.0;
        m_values[i] = m_func(m_simplex[i]);
    }
}

int NelderMeadSimplex::DoDownhillSimplex(double tolerance, int maxIterations)
{
    const int n = m_nParams;
    if (n < 1) {
        m_bestIndex = 0;
        m_iterations = 0;
        m_tolReached = 0.0;
        return 0;
    }

    std::vector<double> work(4 * static_cast<std::size_t>(n));
    double *centroid = work.data();
    double *reflected = centroid + n;
    double *expanded = reflected + n;
    double *contracted = expanded + n;

    int k = 0;
    for (;;) {
        // Ranking: first index on ties; NaN fails every comparison.
        // The values held in locals so the compiler can select without
        // branches.
        int l = 0;
        int h = 0;
        double fl = m_values[0];
        double fh = m_values[0];
        for (int i = 1; i <= n; ++i) {
            const double v = m_values[i];
            const bool lower = v < fl;
            const bool higher = v > fh;
            l = lower ? i : l;
            fl = lower ? v : fl;
            h = higher ? i : h;
            fh = higher ? v : fh;
        }
        int s = (h == 0) ? 1 : 0;
        double fs = m_values[s];
        for (int i = s + 1; i <= n; ++i) {
            const double v = m_values[i];
            const bool higher = i != h && v > fs;
            s = higher ? i : s;
            fs = higher ? v : fs;
        }

        const double spread = 2.0 * (fh - fl) / (std::fabs(fl) + std::fabs(fh) + kSpreadEpsilon);
        if (tolerance > spread) {
            m_bestIndex = l;
            m_iterations = k;
            m_tolReached = spread;
            return 0;
        }

        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int i = 0; i <= n; ++i) {
                if (i != h)
                    sum += m_simplex[i][j];
            }
            centroid[j] = sum / n;
        }

        for (int j = 0; j < n; ++j)
            reflected[j] = centroid[j] + m_reflection * (centroid[j] - m_simplex[h][j]);
        const double fr = m_func(reflected);

        if (fr < fl) {
            for (int j = 0; j < n; ++j)
                expanded[j] = reflected[j] + m_expansion * (reflected[j] - centroid[j]);
            const double fe = m_func(expanded);
            if (fe < fr)
                ReplaceWorstPoint(expanded, fe, h);
            else
                ReplaceWorstPoint(reflected, fr, h);
        } else if (fr < m_values[s]) {
            ReplaceWorstPoint(reflected, fr, h);
        } else {
            if (fr < fh)
                ReplaceWorstPoint(reflected, fr, h);
            for (int j = 0; j < n; ++j)
                contracted[j] = centroid[j] + m_contraction * (m_simplex[h][j] - centroid[j]);
            const double fc = m_func(contracted);
            if (fc < m_values[h]) {
                ReplaceWorstPoint(contracted, fc, h);
            } else {
                CompressSimplex(l);
                for (int i = 0; i <= n; ++i) {
                    if (i != l)
                        m_values[i] = m_func(m_simplex[i]);
                }
            }
        }

        ++k;
        if (k == maxIterations) {
            std::fprintf(stdout, "Reaching the allowed number of iterations: %d\n", maxIterations);
            std::fflush(stdout);
            m_bestIndex = l;
            m_iterations = maxIterations;
            m_tolReached = spread;
            return 0;
        }
    }
}

double NelderMeadSimplex::GetNMResults(double *&best, double &tolReached, int &iterations)
{
    best = m_simplex[m_bestIndex];
    tolReached = m_tolReached;
    iterations = m_iterations;
    return m_values[m_bestIndex];
}

double NelderMeadSimplex::ExpandSimplex(double *out, double *a, double *b)
{
    for (int j = 0; j < m_nParams; ++j)
        out[j] = b[j] + m_expansion * (b[j] - a[j]);
    return m_func(out);
}

double NelderMeadSimplex::ContractSimplex(double *out, double *a, double *b)
{
    for (int j = 0; j < m_nParams; ++j)
        out[j] = a[j] + m_contraction * (b[j] - a[j]);
    return m_func(out);
}

void NelderMeadSimplex::ReplaceWorstPoint(double *point, double value, int index)
{
    for (int j = 0; j < m_nParams; ++j)
        m_simplex[index][j] = point[j];
    m_values[index] = value;
}

void NelderMeadSimplex::CompressSimplex(int best)
{
    for (int i = 0; i <= m_nParams; ++i) {
        if (i == best)
            continue;
        for (int j = 0; j < m_nParams; ++j)
            m_simplex[i][j] = m_simplex[best][j] + m_shrink * (m_simplex[i][j] - m_simplex[best][j]);
    }
}
