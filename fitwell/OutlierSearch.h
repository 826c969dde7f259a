#pragma once

#include "QuantitativeAnalysis.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QSet>
#include <QString>

#include <utility>

// The figures of one fit, in the order the fits return them.
struct Figures {
    double rSquared = -1;
    double lloq = -1;
    double slope = -1;
    double lod = -1;
};

// The log texts of one outlier search. Most texts begin with the name of the
// public operation; where an operation's texts have always read otherwise
// (another operation's name, other words), the set says so, so that every
// log keeps reading as it always has.
struct SearchMessages {
    QString name;               // "autoFitStandardCurve", ...
    QString startName;          // the start banner's
    QString acceptedAtOnceHead; // up to "found optimal curve"
    QString firstFitName;       // the first single fit's report
    QString evaluationName;     // the failed evaluation of the first fit
    QString budgetsHead;        // up to "LLOQ=" of the budgets report
    QString betterName;         // a pruning step that lowers the LLOQ
    bool firstFailureShowsFigures = false;
    bool globalAcceptanceNamesCurve = false;

    static SearchMessages const &risingAutoFit();
    static SearchMessages const &risingOutliers();
    static SearchMessages const &fallingAutoFit();
    static SearchMessages const &fallingOutliers();
};

// The two-phase search behind the automatic fits and the outlier searches of
// rising and falling (competitive) standards: a first fit; the weighted-
// residual test with its global removal; then pruning one replicate at a time
// around the current LLOQ until the LLOQ is acceptable, nothing can go or the
// budget is spent. What differs is the direction (which fit and model
// selection serve), the refit step (a model selection, keeping the best
// model under the caller's identifier, or a fit of the caller's type) and the
// messages. Lives for one call; its working curves, kept in the facade's map
// under `base`, are gone when it returns.
class OutlierSearch
{
public:
    enum class Direction { Rising, Falling };
    enum class Refit { SelectModel, FitCallerType };

    // The outputs: filled as the public operation fills its own, also on a
    // failure part way.
    struct Outputs {
        SCTypes type = SC_Uni4PL;
        QList<QPointF> curve;
        Figures figures;
        QList<int> outliers;
    };

    OutlierSearch(QuantitativeAnalysis &qa, Direction direction, Refit refit, SearchMessages const &messages,
                  QList<double> const &yResps, QList<double> const &xCs, QList<unsigned char> const &reps);

    // For a model selection: scID receives the chosen model, nPoints are
    // sampled on each curve. For a fit of the caller's type: type is that
    // type, scID and nPoints are unused (fits sample 50 points).
    int run(QString const &scID, SCTypes type, int nPoints, Outputs &out);

private:
    bool selecting() const { return m_refit == Refit::SelectModel; }
    bool rising() const { return m_direction == Direction::Rising; }
    bool acceptable(double lloq) const;

    int select(QString const &id, QList<double> const &y, QList<double> const &x, QList<unsigned char> const &r,
               QString &fittedID, SCTypes &type, QList<QPointF> &curve, Figures &f);
    int fitSingle(QString const &id, QList<double> const &y, QList<double> const &x, QList<unsigned char> const &r,
                  SCTypes type, QList<QPointF> &curve, Figures &f);
    // One refit under id: the selection reports the identifier of its winner
    // in fittedID (untouched when none qualifies); a single fit is kept under
    // id itself.
    int refit(QString const &id, QList<double> const &y, QList<double> const &x, QList<unsigned char> const &r,
              QString &fittedID, Figures &f);
    SCTypes fallbackType() const;

    int firstPhase(QString const &scID, Outputs &out, QString &firstFittedID, bool &done);
    int globalPhase(QList<double> const &predictions, Figures const &first, QString const &firstFittedID,
                    SCTypes firstReportedType);
    int pruningLoop();
    void takeBest(QString const &id);
    void dropWorkingCurves();
    void handOver(QString const &workingID, QString const &scID);

    QuantitativeAnalysis &m_qa;
    const Direction m_direction;
    const Refit m_refit;
    SearchMessages const &m_msg;
    QList<double> const &m_yResps;
    QList<double> const &m_xCs;
    QList<unsigned char> const &m_reps;

    QString m_base;
    SCTypes m_callerType = SC_Uni4PL;
    int m_nPoints = 50;
    int m_levels = 0;
    int m_nonblank = 0;
    double m_target = -1;
    QMap<std::pair<double, double>, int> m_olMap;
    CurveFitCandidate m_best;
    QList<int> *m_outliers = nullptr;

    QList<double> m_workY;
    QList<double> m_workX;
    QList<unsigned char> m_workReps;
    SCTypes m_curType = SC_Uni4PL;
    QList<QPointF> m_curCurve;
    Figures m_cur;
    QString m_acceptedID;
    int m_localBudget = 0;
    // Local identifiers given out in this call: the selection names its
    // candidates after them, so a repeated one would refit over a model that
    // the best candidate names.
    QSet<QString> m_usedLocalIDs;
};
