/*
 * Sets one well's dilution factor through the plates manager and undoes it by writing back the
 * well's whole saved factor map. The map is copied at construction. Undo adds 1.0 for each analyte
 * that the redo touched but the map lacked, then sets the completed map in one call.
 */
#include "QSetDilutionFactorCommand.h"

#include "CPlateData.h"
#include "CPlates.h"

QSetDilutionFactorCommand::QSetDilutionFactorCommand(int plateId, const double &factor,
                                                     const CWellLocation &location, CPlates *plates, int analyteId,
                                                     QUndoCommand *parent)
    : QPlateCommand(plateId, plates, parent)
    , m_location(location)
    , m_factor(factor)
    , m_analyteId(analyteId)
{
    setText(QStringLiteral("Change Dilution Factor"));
    if (const CPlateData *plate = plates->find(plateId))
        m_oldFactors = plate->wellAt(location).dilutionFactors();
}

QSetDilutionFactorCommand::~QSetDilutionFactorCommand() = default;

void QSetDilutionFactorCommand::redo()
{
    QPlateCommand::redo();
    plateManager()->setDilutionFactor(plateId(), m_location, m_factor, m_analyteId);
}

void QSetDilutionFactorCommand::undo()
{
    QPlateCommand::undo();
    CPlates *plates = plateManager();
    // An analyte the old map lacks had no factor, which reads as 1; without
    // it here the undo would leave the redo's factor in place.
    QMap<int, double> old = m_oldFactors;
    // For example, with analyte id -1, a saved map {2: 4.0} and changed analytes 1 and 2, undo
    // writes {1: 1.0, 2: 4.0}.
    const QList<int> changed = plates->analytesToChange(m_analyteId);
    for (int analyte : changed) {
        if (!old.contains(analyte))
            old.insert(analyte, 1.0);
    }
    plates->setDilutionFactors(plateId(), m_location, old);
}

QString QSetDilutionFactorCommand::description() const
{
    return text() + QLatin1Char(' ') + m_location.toString(CWellLocation::WholePlate);
}

QVariant QSetDilutionFactorCommand::beforeValue() const
{
    // When every analyte was changed there is no single old value, so an invalid QVariant is
    // returned.
    if (m_analyteId < 0)
        return QVariant();
    return QVariant(m_oldFactors.value(m_analyteId, 0.0));
}

QVariant QSetDilutionFactorCommand::afterValue() const
{
    return QVariant(m_factor);
}
