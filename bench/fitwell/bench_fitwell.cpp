#include "NelderMeadSimplex.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Least squares of a five-parameter logistic against a fixed noiseless
// standard curve: the kind of objective the curve models hand the minimiser.
std::vector<double> g_conc;
std::vector<double> g_resp;

double logistic5(const double *p, double x)
{
    // p: bottom, top, log10 ec50, slope, asymmetry
    return p[0] + (p[1] - p[0]) / std::pow(1.0 + std::pow(x / std::pow(10.0, p[2]), -p[3]), p[4]);
}

double objective(double *p)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < g_conc.size(); ++i) {
        const double r = logistic5(p, g_conc[i]) - g_resp[i];
        sum += r * r / (g_resp[i] * g_resp[i]);
    }
    return sum;
}

void makeStandards()
{
    if (!g_conc.empty())
        return;
    const double truth[5] = {2.0, 3000.0, 1.5, 1.1, 0.9};
    for (int i = 0; i < 8; ++i) {
        const double x = 0.5 * std::pow(3.0, i);
        for (int rep = 0; rep < 2; ++rep) {
            g_conc.push_back(x);
            g_resp.push_back(logistic5(truth, x));
        }
    }
}

} // namespace

static void BM_NelderMeadFivePL(benchmark::State &state)
{
    makeStandards();
    int iterations = 0;
    for (auto _ : state) {
        double start[5] = {1.0, 2500.0, 1.0, 1.0, 1.0};
        NelderMeadSimplex simplex(5, start, &objective);
        simplex.DoDownhillSimplex(1e-10, 5000);
        double *best = nullptr;
        double tol = 0.0;
        benchmark::DoNotOptimize(simplex.GetNMResults(best, tol, iterations));
    }
    state.counters["steps"] = iterations;
}
BENCHMARK(BM_NelderMeadFivePL)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
