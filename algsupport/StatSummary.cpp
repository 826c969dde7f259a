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

// Order statistics of a sample of small whole numbers from a histogram
// instead of a sort: each statistic is the same element of the sorted
// sample, so the results are identical, at the cost of one pass and the
// value range. Used when that range is small against the sample.
class CountedSample
{
public:
    CountedSample(long long smallest, std::vector<std::size_t> counts)
        : m_smallest(smallest)
        , m_cumulative(std::move(counts))
    {
        std::partial_sum(m_cumulative.begin(), m_cumulative.end(), m_cumulative.begin());
    }

    // The element at a 0-based position of the sorted sample.
    long long at(std::size_t position) const
    {
        const auto it = std::upper_bound(m_cumulative.begin(), m_cumulative.end(), position);
        return m_smallest + static_cast<long long>(it - m_cumulative.begin());
    }

    double middle(std::size_t n) const
    {
        return static_cast<double>(at(n / 2) + at((n - 1) / 2)) * 0.5;
    }

private:
    long long m_smallest;
    std::vector<std::size_t> m_cumulative;
};

template<typename T>
bool summaryFromCounts(const T *data, int n, StatSummary *summary)
{
    if constexpr (std::is_integral_v<T> && sizeof(T) <= 2) {
        const auto [minIt, maxIt] = std::minmax_element(data, data + n);
        const long long smallest = *minIt;
        const long long largest = *maxIt;
        const std::size_t range = static_cast<std::size_t>(largest - smallest) + 1;
        const std::size_t count = static_cast<std::size_t>(n);
        if (range > 8 * count + 256)
            return false;

        std::vector<std::size_t> counts(range, 0);
        for (int i = 0; i < n; ++i)
            ++counts[static_cast<std::size_t>(data[i] - smallest)];

        // Whole-number deviations from the median, truncated as in the sort
        // path; none exceeds the range.
        const CountedSample sample(smallest, counts);
        const double median = sample.middle(count);
        std::vector<std::size_t> deviations(range, 0);
        for (std::size_t v = 0; v < range; ++v) {
            if (counts[v] == 0)
                continue;
            const long long deviation = absoluteDeviation<long long>(smallest + static_cast<long long>(v), median);
            deviations[static_cast<std::size_t>(deviation)] += counts[v];
        }

        summary->min = static_cast<double>(smallest);
        summary->max = static_cast<double>(largest);
        summary->median = median;
        summary->p10 = static_cast<double>(sample.at(count / 10));
        summary->p33 = static_cast<double>(sample.at(count / 3));
        summary->q1 = static_cast<double>(sample.at(count / 4));
        summary->q3 = static_cast<double>(sample.at((3 * count) / 4));
        meanStdev(data, n, &summary->mean, &summary->stdev);
        summary->mad = CountedSample(0, std::move(deviations)).middle(count);
        return true;
    } else {
        Q_UNUSED(data)
        Q_UNUSED(n)
        Q_UNUSED(summary)
        return false;
    }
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
    if (summaryFromCounts(data, n, summary))
        return;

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

#undef ALGSUPPORT_STAT_INSTANCES
