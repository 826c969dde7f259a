#include "StatSummary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <type_traits>
#include <vector>

namespace {

// Working element of the summary: whole-number types are held as 64-bit
// integers so that middle pairs add exactly and deviations of extreme values
// cannot overflow; float keeps single precision as the sample's own type.
template<typename T>
using Work = std::conditional_t<std::is_integral_v<T>, long long, T>;

// NaN sorts last: a strict weak order even with NaN in the sample, so the
// sort stays in bounds (the order statistics are then meaningless anyway).
template<typename W>
void sortAscending(std::vector<W> &values)
{
    if constexpr (std::is_floating_point_v<W>) {
        std::sort(values.begin(), values.end(), [](W a, W b) {
            return a < b || (!std::isnan(a) && std::isnan(b));
        });
    } else {
        std::sort(values.begin(), values.end());
    }
}

// Middle pair added in the element's own precision (exactly for whole
// numbers), then halved in double precision.
template<typename W>
double middle(const std::vector<W> &sorted)
{
    const std::size_t n = sorted.size();
    const W sum = sorted[n / 2] + sorted[(n - 1) / 2];
    return static_cast<double>(sum) * 0.5;
}

template<typename W>
W absoluteDeviation(W value, double median)
{
    const double deviation = std::fabs(static_cast<double>(value) - median);
    if constexpr (std::is_integral_v<W>)
        return static_cast<W>(std::trunc(deviation));
    else
        return static_cast<W>(deviation);
}

template<typename T>
void meanStdev(const T *data, int n, double *mean, double *stdev)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(data[i]);
    const double m = sum / n;
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = static_cast<double>(data[i]) - m;
        squares += d * d;
    }
    *mean = m;
    *stdev = std::sqrt(squares / (n - 1));
}

} // namespace

template<typename T>
void GetStatisticsSummary(T *data, int n, StatSummary *summary)
{
    if (n < 1) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        *summary = StatSummary{nan, nan, nan, nan, nan, nan, nan, nan, nan, nan};
        return;
    }

    std::vector<Work<T>> work(data, data + n);
    sortAscending(work);

    const std::size_t count = static_cast<std::size_t>(n);
    summary->min = static_cast<double>(work[0]);
    summary->max = static_cast<double>(work[count - 1]);
    summary->median = middle(work);
    summary->p10 = static_cast<double>(work[count / 10]);
    summary->p33 = static_cast<double>(work[count / 3]);
    summary->q1 = static_cast<double>(work[count / 4]);
    summary->q3 = static_cast<double>(work[(3 * count) / 4]);

    meanStdev(data, n, &summary->mean, &summary->stdev);

    for (int i = 0; i < n; ++i)
        work[i] = absoluteDeviation<Work<T>>(static_cast<Work<T>>(data[i]), summary->median);
    sortAscending(work);
    summary->mad = middle(work);
}

template<typename T>
void GetMeanStdev(T *data, int n, double *mean, double *stdev)
{
    meanStdev(data, n, mean, stdev);
}

std::vector<std::size_t> SortIndexesByValue(std::vector<double> const &values)
{
    std::vector<std::size_t> indexes(values.size());
    std::iota(indexes.begin(), indexes.end(), std::size_t(0));
    std::sort(indexes.begin(), indexes.end(), [&values](std::size_t a, std::size_t b) {
        const double va = values[a];
        const double vb = values[b];
        return va < vb || (!std::isnan(va) && std::isnan(vb));
    });
    return indexes;
}

#define ALGSUPPORT_STAT_INSTANCES(T) \
    template ALGSUPPORT_EXPORT void GetStatisticsSummary<T>(T *, int, StatSummary *); \
    template ALGSUPPORT_EXPORT void GetMeanStdev<T>(T *, int, double *, double *);

ALGSUPPORT_STAT_INSTANCES(double)
ALGSUPPORT_STAT_INSTANCES(float)
ALGSUPPORT_STAT_INSTANCES(short)
ALGSUPPORT_STAT_INSTANCES(int)
ALGSUPPORT_STAT_INSTANCES(unsigned char)
ALGSUPPORT_STAT_INSTANCES(unsigned short)
