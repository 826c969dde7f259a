#pragma once

#include "algsupport_global.h"

#include <cstddef>
#include <vector>

// Order statistics of a sample. No order statistic interpolates: each is one
// element of the sorted sample (positions by integer division).
struct StatSummary
{
    double min;
    double max;
    double mean;
    double stdev;
    double median;
    double mad;
    double p10;
    double p33;
    double q1;
    double q3;
};

// Fills all ten fields from n values; the input is never changed. For n < 1
// every field is NaN and nothing is read. Whole-number element types truncate
// the absolute deviations behind mad toward zero.
template<typename T>
void GetStatisticsSummary(T *data, int n, StatSummary *summary);

// Mean and sample standard deviation (n - 1), summed in double precision.
template<typename T>
void GetMeanStdev(T *data, int n, double *mean, double *stdev);

// Positions 0 ... n-1 ordered so that their values ascend; not stable.
ALGSUPPORT_EXPORT std::vector<std::size_t> SortIndexesByValue(std::vector<double> const &values);

#define ALGSUPPORT_STAT_INSTANCES(T) \
    extern template ALGSUPPORT_EXPORT void GetStatisticsSummary<T>(T *, int, StatSummary *); \
    extern template ALGSUPPORT_EXPORT void GetMeanStdev<T>(T *, int, double *, double *);

ALGSUPPORT_STAT_INSTANCES(double)
ALGSUPPORT_STAT_INSTANCES(float)
ALGSUPPORT_STAT_INSTANCES(short)
ALGSUPPORT_STAT_INSTANCES(int)
ALGSUPPORT_STAT_INSTANCES(unsigned char)
ALGSUPPORT_STAT_INSTANCES(unsigned short)

#undef ALGSUPPORT_STAT_INSTANCES
