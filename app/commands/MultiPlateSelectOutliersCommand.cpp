/*
 * Applies one exclude or include call per plate for the given outlier wells and records what it
 * overwrites. Each redo first notes, for every listed well and affected analyte, the outlier flag
 * and reason it had before. Undo replays those notes in reverse, then refreshes the plate's
 * standard-curve data and announces the change for each recorded plate. shouldExclude decides at
 * redo time which of the two calls is made.
 */
#include "MultiPlateSelectOutliersCommand.h"

#include "CPlateData.h"
#include "CPlates.h"

MultiPlateSelectOutliersCommand::MultiPlateSelectOutliersCommand(QMap<int, QList<OutlierWell>> marks,
                                                                 CPlates *plates, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_marks(marks)
    , m_plates(plates)
{
}

MultiPlateSelectOutliersCommand::~MultiPlateSelectOutliersCommand() = default;

bool MultiPlateSelectOutliersCommand::shouldExclude() const
{
    return m_shouldExclude;
}

void MultiPlateSelectOutliersCommand::setShouldExclude(bool shouldExclude)
{
    m_shouldExclude = shouldExclude;
}

void MultiPlateSelectOutliersCommand::redo()
{
    QUndoCommand::redo();
    // Cleared on every redo, so the notes describe the state right before this redo and not an
    // older one.
    m_priorMarks.clear();
    for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it) {
        const int plateId = it.key();
        // A plate the manager does not hold records no notes, so undo leaves it alone, but the
        // exclude or include call below is still made for it.
        if (const CPlateData *plate = m_plates->plate(plateId)) {
            QList<PriorMark> &priors = m_priorMarks[plateId];
            for (const OutlierWell &mark : it.value()) {
                // The well is copied before excludeWells or includeWells changes it, so the
                // recorded state is the one from before.
                const CWellData well = plate->wellAt(mark.wellLocation());
                // A mark for every analyte (-1) reaches those with a response.
                const QList<int> analytes = well.analytesToChange(mark.analyteId());
                for (int analyte : analytes)
                    priors.append({mark.wellLocation(), analyte, well.isOutlier(analyte),
                                   well.getOutlierReason(analyte)});
            }
        }
        // The flag is read on every redo, so it has to be set before the command is pushed.
        if (m_shouldExclude)
            m_plates->excludeWells(plateId, it.value());
        else
            m_plates->includeWells(plateId, it.value());
    }
}

void MultiPlateSelectOutliersCommand::undo()
{
    QUndoCommand::undo();
    for (auto it = m_priorMarks.cbegin(); it != m_priorMarks.cend(); ++it) {
        const int plateId = it.key();
        if (CPlateData *plate = m_plates->plate(plateId)) {
            // Newest first, so a well listed twice ends with its first
            // prior state.
            const QList<PriorMark> &priors = it.value();
            for (auto prior = priors.crbegin(); prior != priors.crend(); ++prior) {
                plate->setOutlier(prior->location, prior->outlier, prior->analyteId);
                plate->setOutlierReason(prior->location, prior->reason, prior->analyteId);
            }
        }
        // Only plates with notes reach this point, and each is refreshed once, after all of its
        // wells are put back.
        m_plates->refreshStandardCurveData(plateId);
        emit m_plates->dataChanged(plateId);
    }
}
