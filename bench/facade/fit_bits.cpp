// Prints the fitted parameters of every simplex type, bit for bit (%a), on
// the fit corpus (blended as tests/fitcorpus does) and on the bench
// standards (fitted through the facade as bench_facade does). Two builds
// whose outputs differ do not give the same fits; run by hand:
//   build/bench/fit_bits > before.txt ... diff before.txt after.txt
#include "CurveFit5PLStdFormula.h"
#include "CurveFitRobust4PL.h"
#include "CurveFitRobust5PL.h"
#include "CurveFitUni4PL.h"
#include "CurveFitUni5PL.h"
#include "QuantitativeAnalysis.h"
#include "BuildPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Exits with status 1 when the file cannot be opened. Malformed JSON gives an empty object, so the
// later lookups find empty arrays and nothing is printed for them.
QJsonObject readJson(QString const &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A non-array value gives an empty list, and non-numeric entries become 0.
QList<double> doubles(QJsonValue const &value)
{
    QList<double> out;
    for (QJsonValue const &v : value.toArray())
        out << v.toDouble();
    return out;
}

void print(char const *what, QString const &name, int type, int status, int count,
           QList<QList<double>> const &params)
{
    std::printf("%s %s type %d status %d count %d:", what, qPrintable(name), type, status, count);
    for (QList<double> const &row : params) {
        for (double v : row)
            std::printf(" %a", v);
        std::printf(" |");
    }
    std::printf("\n");
}

// The two Uni and two Robust types map to their own classes. Every other type, including both
// StdFormula types, gets CurveFit5PLStdFormula.
std::unique_ptr<CurveFit> modelOf(int type)
{
    switch (type) {
    case SC_Uni4PL:
        return std::make_unique<CurveFitUni4PL>();
    case SC_Uni5PL:
        return std::make_unique<CurveFitUni5PL>();
    case SC_Robust4PL:
        return std::make_unique<CurveFitRobust4PL>();
    case SC_Robust5PL:
        return std::make_unique<CurveFitRobust5PL>();
    default:
        return std::make_unique<CurveFit5PLStdFormula>();
    }
}

void corpus(QString const &path)
{
    const QJsonArray sets = readJson(path).value(QStringLiteral("sets")).toArray();
    // Loops over types first and sets second, so a type's lines stay together in the output.
    for (int type : {int(SC_Uni4PL), int(SC_Uni5PL), int(SC_Robust4PL), int(SC_Robust5PL), int(SC_StdFormula4PL),
                     int(SC_StdFormula5PL)}) {
        const bool robust = type == SC_Robust4PL || type == SC_Robust5PL;
        const bool five = type == SC_Uni5PL || type == SC_Robust5PL || type == SC_StdFormula5PL;
        for (QJsonValue const &value : sets) {
            const QJsonObject set = value.toObject();
            const QJsonArray concs = set.value(QStringLiteral("concs_highest_first")).toArray();
            const QJsonArray responses = set.value(QStringLiteral("responses_highest_first")).toArray();
            // Replaces a zero concentration by the smaller of 0.001 and a hundredth of the
            // smallest positive one. With a smallest of 0.05 it becomes 0.0005; with 10 it stays
            // 0.001. With no positive level, smallest stays 1e300 and 0.001 is used.
            double smallest = 1e300;
            for (QJsonValue const &c : concs) {
                if (c.toDouble() > 0)
                    smallest = std::min(smallest, c.toDouble());
            }
            const double zero = std::min(0.001, smallest / 100);
            QList<double> x, y;
            QList<unsigned char> reps;
            // Walks the levels from last to first. Since both arrays list the highest level first,
            // x comes out ascending. Each response of a level adds one pair, and reps keeps the
            // count per level.
            for (qsizetype k = concs.size() - 1; k >= 0; --k) {
                const double c = concs.at(k).toDouble();
                const QJsonArray level = responses.at(k).toArray();
                for (QJsonValue const &r : level) {
                    x << (c == 0 ? zero : c);
                    y << r.toDouble();
                }
                reps << static_cast<unsigned char>(level.size());
            }
            std::unique_ptr<CurveFit> model = modelOf(type);
            // Robust types weight by 1/y and the others by 1/y². Five-parameter models get the
            // tighter 1e-7 tolerance, four-parameter ones 1e-5.
            model->Initialization(robust ? CF_WeightInverseY : CF_WeightInverseYSquared, static_cast<SCTypes>(type),
                                  2000, five ? 1e-7 : 1e-5);
            // The standards must be cached before FitLogisticCurves is called. The same y list
            // fills all three response arguments.
            model->CacheStandardSamplesInfo(y, y, y, x, reps);
            // x.last() is the highest concentration because x ascends. The largest response is
            // passed alongside it.
            const int status = model->FitLogisticCurves(y, x, x.last(), 1, *std::max_element(y.cbegin(), y.cend()));
            int count = 0;
            QList<QList<double>> params;
            model->GetFittedCurveParameters(count, params);
            print("corpus", set.value(QStringLiteral("name")).toString(), type, status, count, params);
        }
    }
}

void standards(QString const &path)
{
    const QJsonObject root = readJson(path);
    const QList<double> responses = doubles(root.value(QStringLiteral("responses")));
    const QList<double> concs = doubles(root.value(QStringLiteral("concentrations")));
    QList<unsigned char> reps;
    for (double count : doubles(root.value(QStringLiteral("replicates"))))
        reps << static_cast<unsigned char>(count);
    // Kept static, as in bench_facade, and handed to the facade by pointer.
    static QuantitativeAnalysisParams qaParams;
    QuantitativeAnalysis qa;
    if (!qa.initialize(BuildPaths::programPath(QStringLiteral("alg_config.json")), &qaParams, false)) {
        std::fprintf(stderr, "cannot initialise the facade\n");
        std::exit(1);
    }
    // The same response list serves as both DE and EP, and every curve is drawn with 50 points, as
    // bench_facade calls it.
    for (int type : {4, 5, 6, 8, 9, 10}) {
        const QString id = QStringLiteral("bits-") + QString::number(type);
        QList<double> sortedDEs, sortedEPs, sortedConcs, blendedDEPs, backCalc, cvList, recoveryList;
        QList<QPointF> curve;
        double rSquared = 0, lloq = 0, slope = 0, lod = 0;
        const int status = qa.fitStandardCurve(id, responses, responses, concs, reps, static_cast<SCTypes>(type), 50,
                                               sortedDEs, sortedEPs, sortedConcs, blendedDEPs, backCalc, curve,
                                               rSquared, lloq, slope, lod, cvList, recoveryList);
        int count = 0;
        QList<QList<double>> params;
        qa.getFittedCurveParameters(id, count, params);
        // Adds a last row with r², LLOQ, slope and LOD, so these are compared bit for bit too.
        params << QList<double>{rSquared, lloq, slope, lod};
        print("standards", id, type, status, count, params);
    }
    // The competitive fits take the responses reversed against the unchanged concentrations and
    // replicate counts.
    const QList<double> falling(responses.crbegin(), responses.crend());
    for (int type : {16, 17, 18, 19}) {
        const QString id = QStringLiteral("bits-cia-") + QString::number(type);
        QList<double> backCalc, cvList, recoveryList;
        QList<QPointF> curve;
        double rSquared = 0, lloq = 0, slope = 0, lod = 0;
        const int status = qa.fitStandardCurveCIA(id, falling, concs, reps, static_cast<SCTypes>(type), 50, backCalc,
                                                  curve, rSquared, lloq, slope, lod, cvList, recoveryList);
        int count = 0;
        QList<QList<double>> params;
        qa.getFittedCurveParameters(id, count, params);
        params << QList<double>{rSquared, lloq, slope, lod};
        print("standards", id, type, status, count, params);
    }
}

} // namespace

int main()
{
    // The corpus runs first and the standards second; the fixed order keeps the lines of two runs
    // aligned for diff.
    corpus(BuildPaths::sourcePath(QStringLiteral("tests/data/fitcorpus/fit_corpus.json")));
    standards(BuildPaths::sourcePath(QStringLiteral("bench/data/standards.json")));
    return 0;
}
