/*
 * Changes one well's outlier reason through the plates manager, and on undo restores the reasons
 * read at construction. For one analyte, a single old reason is kept. For every analyte (-1), each
 * analyte's own reason is also kept and written back analyte by analyte. isValid looks only at the
 * length of the new reason.
 */
#include "QSetOutlierReasonCommand.h"

#include "CPlateData.h"
#include "CPlates.h"

namespace {

constexpr int MAX_REASON_LENGTH = 100;

} // namespace

QSetOutlierReasonCommand::QSetOutlierReasonCommand(int plateId, const CWellLocation &location,
                                                   const QString &reason, CPlates *plates, int analyteId,
                                                   QUndoCommand *parent)
    : QPlateCommand(plateId, plates, parent)
    , m_location(location)
    , m_newReason(reason)
    , m_analyteId(analyteId)
{
    setText(QStringLiteral("Change Outlier Reason"));
    if (const CPlateData *plate = plates->find(plateId)) {
        const CWellData well = plate->wellAt(location);
        // This is read with the id as given. For -1 it holds whatever the well reports for every
        // analyte, and it is still what beforeValue returns.
        m_oldReason = well.getOutlierReason(analyteId);
        if (analyteId < 0) {
            const QList<int> analytes = well.analytesToChange(-1);
            for (int analyte : analytes)
                m_oldReasons.insert(analyte, well.getOutlierReason(analyte));
        }
    }
}

QSetOutlierReasonCommand::~QSetOutlierReasonCommand() = default;

void QSetOutlierReasonCommand::redo()
{
    QPlateCommand::redo();
    plateManager()->setOutlierReason(plateId(), m_location, m_newReason, m_analyteId);
}

void QSetOutlierReasonCommand::undo()
{
    QPlateCommand::undo();
    CPlates *plates = plateManager();
    // The single reason is used when one analyte was changed, or when the construction read found
    // no analyte to store, including when the plate was missing.
    if (m_analyteId >= 0 || m_oldReasons.isEmpty()) {
        plates->setOutlierReason(plateId(), m_location, m_oldReason, m_analyteId);
        return;
    }
    for (auto it = m_oldReasons.cbegin(); it != m_oldReasons.cend(); ++it)
        plates->setOutlierReason(plateId(), m_location, it.value(), it.key());
}

QString QSetOutlierReasonCommand::description() const
{
    return text() + QLatin1Char(' ') + m_location.toString(CWellLocation::WholePlate);
}

QVariant QSetOutlierReasonCommand::beforeValue() const
{
    return QVariant(m_oldReason);
}

QVariant QSetOutlierReasonCommand::afterValue() const
{
    return QVariant(m_newReason);
}

bool QSetOutlierReasonCommand::isValid() const
{
    // Compares QString::size, which counts UTF-16 code units: 100 passes and 101 fails.
    return m_newReason.size() <= MAX_REASON_LENGTH;
}
