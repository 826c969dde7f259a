/*
 * Numeric helpers that work only on their arguments: no member holds data between calls.
 * Rebinning, the averages, the fits and the grid builders are plain computations over QList
 * inputs, with mismatched list lengths cut to the shorter one. GeneratePoissonRnds draws from a
 * freshly seeded engine on each call. ConditionedTopAverage borrows SortIndexesByValue from the
 * statistics module to rank ratios.
 */
#include "Utils.h"

#include "StatSummary.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

Utils::Utils() = default;

Utils::~Utils() = default;

int Utils::Rebinning(QList<unsigned short> const &bins, int factor, QList<unsigned short> &rebinned)
{
    if (factor <= 1) {
        rebinned = bins;
        return 0;
    }
    // A trailing partial group is dropped: 10 bins with factor 4 give 2 output bins from the first
    // 8.
    const qsizetype groups = bins.size() / factor;
    const qsizetype start = rebinned.size();
    rebinned.resize(start + groups);
    const unsigned short *in = bins.constData();
    // Output goes after whatever rebinned already holds, so successive calls can chain their
    // results onto one list.
    unsigned short *out = rebinned.data() + start;
    // A 16-bit bin cannot hold more; a wrapped count would read as dim. The
    // common factors have loops of their own, which the compiler vectorises.
    if (factor == 2) {
        for (qsizetype g = 0; g < groups; ++g)
            out[g] = static_cast<unsigned short>(std::min(int(in[2 * g]) + int(in[2 * g + 1]), 65535));
    } else if (factor == 4) {
        for (qsizetype g = 0; g < groups; ++g) {
            const int sum = int(in[4 * g]) + int(in[4 * g + 1]) + int(in[4 * g + 2]) + int(in[4 * g + 3]);
            out[g] = static_cast<unsigned short>(std::min(sum, 65535));
        }
    } else {
        for (qsizetype g = 0; g < groups; ++g) {
            qint64 sum = 0;
            for (int i = 0; i < factor; ++i)
                sum += in[i];
            in += factor;
            out[g] = static_cast<unsigned short>(std::min<qint64>(sum, 65535));
        }
    }
    return 0;
}

double Utils::Average(QList<double> const &values)
{
    if (values.isEmpty())
        return 0.0;
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / values.size();
}

double Utils::RobustAverage(QList<double> const &values)
{
    if (values.size() < 3)
        return 0.0;
    double sum = 0.0;
    double smallest = values.first();
    double largest = values.first();
    for (double v : values) {
        sum += v;
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
    }
    // Only one copy of each extreme is removed: 1, 2, 3, 10 gives (16 - 10 - 1) / 2 = 2.5.
    return (sum - largest - smallest) / (values.size() - 2);
}

double Utils::WeightedAverage(QList<double> const &values, QList<double> const &weights)
{
    // Values without a weight do not count rather than read past the list.
    const qsizetype n = std::min(values.size(), weights.size());
    double sum = 0.0;
    for (qsizetype i = 0; i < n; ++i)
        sum += values.at(i) * weights.at(i);
    return sum;
}

double Utils::TopAverage(QList<double> const &values, int k, QList<double> const &weights)
{
    if (k <= 0)
        return 0.0;
    std::vector<double> sorted(values.cbegin(), values.cend());
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) {
        // NaN sorts after every number, so reading from the end ranks NaN values first.
        return a < b || (!std::isnan(a) && std::isnan(b));
    });
    const qsizetype terms = std::min<qsizetype>({qsizetype(k), values.size(), weights.size()});
    const qsizetype n = values.size();
    double sum = 0.0;
    for (qsizetype i = 0; i < terms; ++i)
        sum += sorted[n - 1 - i] * weights.at(i);
    return sum;
}

double Utils::ConditionedTopAverage(QList<double> const &values, QList<double> const &conditions, int k)
{
    const qsizetype n = std::min(values.size(), conditions.size());
    std::vector<double> ratios;
    ratios.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        ratios.push_back(conditions.at(i) / values.at(i));
    // order lists positions by ascending ratio, so its tail holds the values with the largest
    // condition/value ratio.
    const std::vector<std::size_t> order = SortIndexesByValue(ratios);

    double sum = 0.0;
    // When k exceeds the usable pairs nothing is summed and the result is 0.
    if (k <= n) {
        for (int i = 0; i < k; ++i)
            sum += values.at(order[n - 1 - i]);
    }
    return sum / k;
}

int Utils::GeneratePoissonRnds(int count, int lambda, QList<unsigned short> &numbers)
{
    const std::uint64_t ticks = static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    // The 64-bit tick count is split into its two 32-bit halves, as seed_seq takes 32-bit words.
    std::seed_seq seeds{static_cast<std::uint32_t>(ticks & 0xffffffffu), static_cast<std::uint32_t>(ticks >> 32)};
    std::mt19937_64 engine(seeds);

    const double limit = std::exp(-static_cast<double>(lambda));
    const double scale = 0x1p-64;
    for (int i = 0; i < count; ++i) {
        int k = 0;
        double p = 1.0;
        do {
            const double u = static_cast<double>(engine()) * scale;
            p *= u;
            ++k;
        } while (p > limit);
        // Uniforms are multiplied until the product falls to e^-lambda or below, which takes k
        // draws; k - 1 is the Poisson count. With lambda 1 the limit is about 0.368: draws 0.5
        // then 0.6 leave 0.3, so k is 2 and 1 is stored.
        numbers.append(static_cast<unsigned short>(k - 1));
    }
    return 0;
}

int Utils::HistogramTBEs(QList<int> const &values, int numBins, int numSmallCounts, QList<int> &binCounts,
                         QList<double> &binEdges, QList<int> &smallCounts, double &mean, double &stdev)
{
    // The bin count comes from the configuration, which reads 0 when missing.
    if (values.size() < 2 || numBins < 1)
        return -1;

    const auto [minIt, maxIt] = std::minmax_element(values.cbegin(), values.cend());
    // The extremes are widened to 64 bits so that largest - smallest cannot overflow int.
    const qint64 smallest = *minIt;
    const qint64 largest = *maxIt;
    const double width = static_cast<double>(largest - smallest) / numBins;

    for (int j = 0; j < numBins; ++j)
        binEdges.append(static_cast<double>(largest) - (numBins - 1 - j) * width);

    binCounts = QList<int>(numBins, 0);
    double sum = 0.0;
    for (int v : values) {
        int bin = 0;
        if (width > 0.0) {
            const double position = std::floor(static_cast<double>(v - smallest) / width);
            // The maximum lands at position numBins and is clamped into the last bin; with all
            // values equal the width is 0 and every value goes to bin 0.
            bin = static_cast<int>(std::clamp(position, 0.0, static_cast<double>(numBins - 1)));
        }
        ++binCounts[bin];
        sum += v;
    }

    mean = sum / values.size();
    double squares = 0.0;
    for (int v : values) {
        const double d = v - mean;
        squares += d * d;
    }
    // Divides by n, giving the population deviation, unlike the n - 1 of GetMeanStdev.
    stdev = std::sqrt(squares / values.size());

    smallCounts = QList<int>(std::max(numSmallCounts, 0), 0);
    for (int v : values) {
        // Counts how often each exact value from 1 to numSmallCounts occurs, at index value - 1.
        if (v >= 1 && v <= numSmallCounts)
            ++smallCounts[v - 1];
    }
    return 0;
}

void Utils::logSpace(double start, double stop, int count, QList<double> &points)
{
    if (count <= 0)
        return;
    if (points.size() < count)
        points.resize(count);
    const double step = (stop - start) / (count - 1);
    for (int i = 0; i < count; ++i)
        points[i] = std::pow(10.0, start + step * i);
}

void Utils::linearSpace(double start, double stop, int count, QList<double> &points)
{
    if (count <= 0)
        return;
    if (points.size() < count)
        points.resize(count);
    const double step = (stop - start) / (count - 1);
    for (int i = 0; i < count; ++i)
        points[i] = start + step * i;
}

int Utils::FitLSLine(QList<double> const &x, QList<double> const &y, double &intercept, double &slope)
{
    const qsizetype n = std::min(x.size(), y.size());
    double sx = 0.0;
    double sy = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        sx += x.at(i);
        sy += y.at(i);
    }
    const double mx = sx / n;
    const double my = sy / n;
    double sxx = 0.0;
    double sxy = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const double dx = x.at(i) - mx;
        sxx += dx * dx;
        sxy += dx * (y.at(i) - my);
    }
    // The constant keeps equal x values from dividing by zero (slope 0).
    slope = sxy / (sxx + 1e-7);
    // For x 1, 2, 3 and y 2, 4, 6: the means are 2 and 4, sxx is 2 and sxy is 4, so the slope is
    // just under 2 and the intercept just above 0.
    intercept = my - slope * mx;
    return 0;
}

int Utils::FitLSQuadratic(QList<double> const &x, QList<double> const &y, double &a0, double &a1, double &a2)
{
    const qsizetype n = std::min(x.size(), y.size());
    double sx = 0.0;
    double sx2 = 0.0;
    double sy = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const double xi = x.at(i);
        sx += xi;
        sx2 += xi * xi;
        sy += y.at(i);
    }
    const double mx = sx / n;
    const double mx2 = sx2 / n;
    const double my = sy / n;

    double suu = 0.0;
    double suv = 0.0;
    double svv = 0.0;
    double sue = 0.0;
    double sve = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const double xi = x.at(i);
        const double u = xi - mx;
        // Centring x and x squared on their means removes the intercept from the normal equations,
        // leaving a 2x2 system in a1 and a2.
        const double v = xi * xi - mx2;
        const double e = y.at(i) - my;
        suu += u * u;
        suv += u * v;
        svv += v * v;
        sue += u * e;
        sve += v * e;
    }
    suu /= n;
    suv /= n;
    svv /= n;
    sue /= n;
    sve /= n;

    // Fewer than three distinct x values make d zero: the coefficients are then infinite or NaN.
    const double d = svv * suu - suv * suv;
    // Cramer's rule solves that system; dividing every sum by n leaves the ratios unchanged.
    a1 = (sue * svv - suv * sve) / d;
    a2 = (sve * suu - sue * suv) / d;
    // The fitted curve passes through the point of means, which fixes a0.
    a0 = my - a1 * mx - a2 * mx2;
    return 0;
}
