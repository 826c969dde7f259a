/*
 * Picks one standard-curve model for a data set: each model type of a fixed table is fitted as its
 * own candidate, CandidateChoice compares the candidates' figures, and only the chosen candidate's
 * model stays in m_curveFits. fitCandidates calls fitStandardCurve under a distinct identifier per
 * type and blanks the figures of failed fits. choose turns the candidate list into an index, and
 * dropCandidates destroys every other candidate's model. optFitWLS leaves the winner under its
 * candidate identifier. bestCurveFit, unless the data call for the competitive-assay path, files
 * the winner under scID in place of any model held there.
 */
#include "QuantitativeAnalysis.h"

#include "CandidateChoice.h"
#include "CurveFit.h"
#include "AlgLog.h"

#include <algorithm>

using AlgLog::logWith;
using AlgLog::num;

namespace {

// One candidate fit of a model choice, whatever its outcome.
struct Candidate {
    // Key of the candidate's model in m_curveFits and the identifier optFitWLS reports back; scID
    // "S1" at position 0 with type 4 gives "S1_0_type_4".
    QString id;
    SCTypes type = SC_Uni4PL;
    // Return value of fitStandardCurve; -1 until fitted, 0 for a good fit, and any other value
    // marks the candidate as failed.
    int status = -1;
    CandidateChoice::Figures figures;
    double slope = -1;
    double lod = -1;
    QList<QPointF> curve;
};

// Fits every type of the table under "<scID>_<position>_type_<type>". The
// count is writable by the host and read before every candidate; it never
// reaches past the table's storage. A failed candidate keeps -1 figures and
// no lists, so the choice never takes it.
template<std::size_t N>
QList<Candidate> fitCandidates(QuantitativeAnalysis &qa, QString const &scID, SCTypes const (&table)[N],
                               int const &count, QList<double> const &yResps, QList<double> const &xCs,
                               QList<unsigned char> const &reps, int nPoints, QString const &failureLabel)
{
    QList<Candidate> candidates;
    // A count of 12 against an 8-entry table fits 8 candidates; a count of 0 or less fits none,
    // and the choice then has nothing to pick.
    for (int i = 0; i < std::min(count, static_cast<int>(N)); ++i) {
        Candidate c;
        c.type = table[i];
        c.id = scID + QStringLiteral("_") + QString::number(i) + QStringLiteral("_type_")
            + QString::number(static_cast<int>(c.type));
        // The fit fills these lists too, but the choice needs none of them, so they are dropped
        // with each pass.
        QList<double> sortedDEs;
        QList<double> sortedEPs;
        QList<double> blendedDEPs;
        QList<double> backCalcConcs;
        // The responses go in twice, as both response lists the fit takes; the figures the choice
        // compares are written straight into c.figures.
        c.status = qa.fitStandardCurve(c.id, yResps, yResps, xCs, reps, c.type, nPoints, sortedDEs, sortedEPs,
                                       c.figures.sortedConcs, blendedDEPs, backCalcConcs, c.curve, c.figures.rSquared,
                                       c.figures.lloq, c.slope, c.lod, c.figures.cvList, c.figures.recoveryList);
        if (c.status != 0) {
            logWith(AlgLog::Critical, [&] {
                return c.id + failureLabel + num(c.figures.rSquared) + QStringLiteral(",lloq=") + num(c.figures.lloq)
                    + QStringLiteral(",slope=") + num(c.slope) + QStringLiteral(",lod=") + num(c.lod);
            });
            // Resetting only after logging keeps the log showing the failed fit's own figures.
            c.figures = CandidateChoice::Figures();
            c.slope = -1;
            c.lod = -1;
            c.curve.clear();
        }
        // Failed candidates are appended too, so every identifier reaches dropCandidates and is
        // cleared from the map.
        candidates.append(c);
    }
    return candidates;
}

// Figures keep candidate order, so the returned index maps straight back into candidates; callers
// read a negative value as no choice.
int choose(QList<Candidate> const &candidates, QList<unsigned char> const &reps)
{
    QList<CandidateChoice::Figures> figures;
    figures.reserve(candidates.size());
    for (Candidate const &c : candidates)
        figures.append(c.figures);
    return CandidateChoice::choose(figures, reps);
}

// Destroys the models of every candidate but the chosen one and removes
// their identifiers.
void dropCandidates(QMap<QString, CurveFit *> &curveFits, QList<Candidate> const &candidates, int keep)
{
    // A keep of -1 (no choice) destroys every candidate. QMap::take on an absent key yields a null
    // pointer, which delete ignores.
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (i != keep)
            delete curveFits.take(candidates.at(i).id);
    }
}

} // namespace

// With no choice, curve, scFittedType and fittedID keep the caller's values, and the four figures
// become -1.
int QuantitativeAnalysis::optFitWLS(QString scID, QList<double> const &yResps, QList<double> const &xCs,
                                    QList<unsigned char> const &reps, int nPoints, QString &fittedID,
                                    SCTypes &scFittedType, QList<QPointF> &curve, double &RSquared, double &LLOQ,
                                    double &slopeCurve, double &LOD)
{
    const QList<Candidate> candidates = fitCandidates(*this, scID, AutoFitCurves, AutoFitCurvesNum, yResps, xCs,
                                                      reps, nPoints, QStringLiteral(": rsq="));
    const int chosen = choose(candidates, reps);

    if (chosen >= 0) {
        Candidate const &c = candidates.at(chosen);
        curve = c.curve;
        slopeCurve = c.slope;
        RSquared = c.figures.rSquared;
        LLOQ = c.figures.lloq;
        LOD = c.lod;
        scFittedType = c.type;
        fittedID = c.id;
    } else {
        RSquared = -1;
        LLOQ = -1;
        slopeCurve = -1;
        LOD = -1;
        logWith(AlgLog::Warning, [&] {
            return scID + QStringLiteral(": Not able to find an optimal model out of all available models");
        });
    }
    dropCandidates(m_curveFits, candidates, chosen);

    // A chosen candidate succeeded; otherwise the last fit tells.
    if (chosen >= 0)
        return candidates.at(chosen).status;
    // With no choice, the result is the last candidate's status, nonzero for a failed fit; an
    // empty table returns 0 although nothing was fitted.
    return candidates.isEmpty() ? 0 : candidates.last().status;
}

// Competitive assays go to the CIA variant before any candidate is fitted; otherwise the winner
// ends up registered under scID itself.
int QuantitativeAnalysis::bestCurveFit(QString scID, QList<double> const &yResps, QList<double> xCs,
                                       QList<unsigned char> reps, int nPoints, SCTypes &scFittedType,
                                       QList<QPointF> &curve, double &RSquared, double &LLOQ, double &slopeCurve,
                                       double &LOD)
{
    if (checkCompetitativeAssay(yResps, xCs, reps))
        return bestCurveFitCIA(scID, yResps, xCs, reps, nPoints, scFittedType, curve, RSquared, LLOQ, slopeCurve,
                               LOD);

    const QList<Candidate> candidates = fitCandidates(*this, scID, BestFitCurves, BestFitCurvesNum, yResps, xCs,
                                                      reps, nPoints, QStringLiteral(" bestCurveFit: rsq="));
    const int chosen = choose(candidates, reps);

    QString chosenID;
    // Starts as the last fit's status so a failed selection reports it, unless the model lookup
    // below overrides it with -1.
    int status = candidates.isEmpty() ? 0 : candidates.last().status;
    if (chosen >= 0) {
        Candidate const &c = candidates.at(chosen);
        curve = c.curve;
        slopeCurve = c.slope;
        RSquared = c.figures.rSquared;
        LLOQ = c.figures.lloq;
        LOD = c.lod;
        scFittedType = c.type;
        chosenID = c.id;
        status = c.status;
    } else {
        RSquared = -1;
        LLOQ = -1;
        slopeCurve = -1;
        LOD = -1;
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("bestCurveFit for ") + scID
                + QStringLiteral(": Not able to find an optimal model out of all available models");
        });
    }

    // With no choice the model is null, so the status turns to -1 and the critical entry names an
    // empty identifier.
    CurveFit *model = chosen >= 0 ? m_curveFits.value(chosenID, nullptr) : nullptr;
    if (model) {
        // A model already held under scID, as from an earlier call, is destroyed first; insert
        // alone would overwrite its pointer without deleting it.
        delete m_curveFits.take(scID);
        m_curveFits.insert(scID, model);
    } else {
        status = -1;
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("bestCurveFit: Internal state is wrong with optSC object not found in the map with "
                "name ")
                + chosenID;
        });
    }

    // The chosen model now serves under scID: its candidate entry goes
    // without destroying it.
    if (model)
        m_curveFits.remove(chosenID);
    // The chosen index is skipped, so the model now under scID is never destroyed here.
    dropCandidates(m_curveFits, candidates, chosen);
    return status;
}
