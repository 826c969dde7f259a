#pragma once

#include "algsupport_global.h"

#include <QList>

class PBCFile;
class QString;
class TXTResFile;
class XMLFile;

// Small numeric routines of both libraries: rebinning of 16-bit photon-count
// bins, averages, Poisson random counts, the time-between-events histogram,
// spaced grids and least-squares line and parabola fits. Stateless: callers
// make one on the stack wherever they need it, on any thread.
class ALGSUPPORT_EXPORT Utils
{
public:
    Utils();
    virtual ~Utils();

    // Factor <= 1 replaces the output with a copy of the input; otherwise the
    // sums of whole groups are appended, saturated at 65535.
    int Rebinning(QList<unsigned short> const &bins, int factor, QList<unsigned short> &rebinned);

    double Average(QList<double> const &values);
    double RobustAverage(QList<double> const &values);
    // Sum of value x weight; it does not divide by the weights.
    double WeightedAverage(QList<double> const &values, QList<double> const &weights);
    double TopAverage(QList<double> const &values, int k, QList<double> const &weights);
    double ConditionedTopAverage(QList<double> const &values, QList<double> const &conditions, int k);

    // Clock-seeded, so every call draws a new stream; Knuth's product method,
    // usable up to lambda of about 700 (e^-lambda underflows beyond).
    int GeneratePoissonRnds(int count, int lambda, QList<unsigned short> &numbers);

    // -1 with every output untouched for fewer than two values or fewer than one bin.
    int HistogramTBEs(QList<int> const &values, int numBins, int numSmallCounts, QList<int> &binCounts,
                      QList<double> &binEdges, QList<int> &smallCounts, double &mean, double &stdev);

    void logSpace(double start, double stop, int count, QList<double> &points);
    void linearSpace(double start, double stop, int count, QList<double> &points);

    int FitLSLine(QList<double> const &x, QList<double> const &y, double &intercept, double &slope);
    int FitLSQuadratic(QList<double> const &x, QList<double> const &y, double &a0, double &a1, double &a2);

    // Readers of the instrument's legacy side files; their messages go to
    // stdout. Defined in UtilsLegacyReaders.cpp.
    bool ParsePbcFile(QList<unsigned char> &bytes, PBCFile &pbc);
    // Offset just after the first 0xFF 0xEB at an even offset, or -1.
    int seekData(QList<unsigned char> &bytes);
    short getShort(unsigned char high, unsigned char low);
    bool ParseXmlFile(QString path, XMLFile *xml);
    bool ParseTxtFile(QString path, TXTResFile &txt);
    bool ParseVordaneCSV(QString path, TXTResFile &txt);
};
