/*
 * Applies a map of well-to-flag marks to one plate, for one analyte or for all of them, and on
 * undo restores per-well copies taken when the command was built. Redo sets each flag and clears
 * the reason of each well taken out. It then refreshes the plate's standard curve data and
 * announces the change. Undo writes back each saved well's flags and reasons and then does the
 * same refresh and announcement. The before and after values are rendered as "location=true/false"
 * lists.
 */
#include "QSelectOutliersCommand.h"

#include "CPlateData.h"
#include "CPlates.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

QSelectOutliersCommand::QSelectOutliersCommand(int plateId, QMap<CWellLocation, bool> marks, CPlates *plates,
                                               int analyteId, QUndoCommand *parent)
    : QPlateCommand(plateId, plates, parent)
    , m_analyteId(analyteId)
    , m_marks(marks)
{
    setText(QStringLiteral("Modify Outliers"));
    // The copies come from the plate as it stands at construction. If no plate is at that
    // position, no copies are taken and undo changes no well.
    if (const CPlateData *plate = plates->at(plateIndex())) {
        for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it)
            m_savedWells.insert(it.key(), plate->wellAt(it.key()));
    }
}

QSelectOutliersCommand::~QSelectOutliersCommand() = default;

int QSelectOutliersCommand::id() const
{
    return Id;
}

void QSelectOutliersCommand::redo()
{
    QPlateCommand::redo();
    CPlates *plates = plateManager();
    if (CPlateData *plate = plates->at(plateIndex())) {
        for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it) {
            plate->setOutlier(it.key(), it.value(), m_analyteId);
            if (!it.value())
                plate->setOutlierReason(it.key(), QString(), m_analyteId);
        }
    }
    // The curve data is refreshed before dataChanged is emitted, so listeners that react to the
    // signal read the refreshed data.
    plates->refreshStandardCurveData(plateId());
    emit plates->dataChanged(plateId());
}

void QSelectOutliersCommand::undo()
{
    QPlateCommand::undo();
    CPlates *plates = plateManager();
    if (CPlateData *plate = plates->at(plateIndex())) {
        for (auto it = m_savedWells.cbegin(); it != m_savedWells.cend(); ++it) {
            const CWellData &saved = it.value();
            // With one analyte id, only that analyte's flag and reason are restored.
            QList<int> analytes{m_analyteId};
            if (m_analyteId < 0) {
                // Every analyte the copy knows: those the redo reached (the
                // ones with a response) and any with a flag of its own.
                const QList<int> withResponse = saved.analytesToChange(-1);
                QSet<int> known(withResponse.cbegin(), withResponse.cend());
                const QMap<int, bool> flags = saved.getAnalyteToOutlierMap();
                for (auto flag = flags.cbegin(); flag != flags.cend(); ++flag)
                    known.insert(flag.key());
                // A QSet iterates in no fixed order, so sorting gives a fixed restoring order. For
                // example, response analytes {3, 1} plus a flag of its own for 5 are restored as
                // 1, 3, 5.
                analytes = QList<int>(known.cbegin(), known.cend());
                std::sort(analytes.begin(), analytes.end());
            }
            for (int analyte : std::as_const(analytes)) {
                // Both the flag and the reason are written back, so a reason that redo cleared on
                // unmarking comes back.
                plate->setOutlier(it.key(), saved.isOutlier(analyte), analyte);
                plate->setOutlierReason(it.key(), saved.getOutlierReason(analyte), analyte);
            }
        }
    }
    plates->refreshStandardCurveData(plateId());
    emit plates->dataChanged(plateId());
}

QVariant QSelectOutliersCommand::beforeValue() const
{
    QMap<CWellLocation, bool> flags;
    for (auto it = m_savedWells.cbegin(); it != m_savedWells.cend(); ++it) {
        const CWellData &saved = it.value();
        bool outlier = false;
        if (m_analyteId >= 0) {
            outlier = saved.isOutlier(m_analyteId);
        } else {
            // One flag per well: set when any analyte the redo reaches was
            // an outlier.
            const QList<int> analytes = saved.analytesToChange(-1);
            // For example, a well with responses for analytes 1 and 2 that is an outlier only for
            // 2 shows as true.
            for (int analyte : analytes)
                outlier = outlier || saved.isOutlier(analyte);
        }
        flags.insert(it.key(), outlier);
    }
    return QVariant(valueString(flags));
}

QVariant QSelectOutliersCommand::afterValue() const
{
    return QVariant(valueString(m_marks));
}

// QMap iterates in key order, which gives the location order of the list.
QString QSelectOutliersCommand::valueString(const QMap<CWellLocation, bool> &marks)
{
    QStringList entries;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        entries << it.key().toString(CWellLocation::WholePlate) + QLatin1Char('=')
                        + (it.value() ? QStringLiteral("true") : QStringLiteral("false"));
    return entries.join(QStringLiteral(", "));
}
