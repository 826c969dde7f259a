/*
 * Sets one well's expected concentration through the plates manager and undoes it by writing back
 * the well's whole saved concentration map. The map is copied at construction. Undo adds 0.0 for
 * each analyte that the redo touched but the map lacked, then sets the completed map in one call.
 */
#include "QSetExpectedConcentrationCommand.h"

#include "CPlateData.h"
#include "CPlates.h"

QSetExpectedConcentrationCommand::QSetExpectedConcentrationCommand(int plateId, double concentration,
                                                                   const CWellLocation &location, CPlates *plates,
                                                                   int analyteId, QUndoCommand *parent)
    : QPlateCommand(plateId, plates, parent)
    , m_location(location)
    , m_concentration(concentration)
    , m_analyteId(analyteId)
{
    setText(QStringLiteral("Change Expected Concentration"));
    // If the plate is missing, the old map stays empty, so undo writes 0 for each changed analyte.
    if (const CPlateData *plate = plates->find(plateId))
        m_oldConcentrations = plate->wellAt(location).expectedConcentrations();
}

QSetExpectedConcentrationCommand::~QSetExpectedConcentrationCommand() = default;

void QSetExpectedConcentrationCommand::redo()
{
    QPlateCommand::redo();
    plateManager()->setExpectedConcentration(plateId(), m_location, m_concentration, m_analyteId);
}

void QSetExpectedConcentrationCommand::undo()
{
    QPlateCommand::undo();
    CPlates *plates = plateManager();
    // An analyte the old map lacks had no value, which reads as 0; without
    // it here the undo would leave the redo's value in place.
    QMap<int, double> old = m_oldConcentrations;
    // For example, with analyte id -1, a saved map {1: 2.5} and changed analytes 1 and 3, undo
    // writes {1: 2.5, 3: 0.0}.
    const QList<int> changed = plates->analytesToChange(m_analyteId);
    for (int analyte : changed) {
        if (!old.contains(analyte))
            old.insert(analyte, 0.0);
    }
    plates->setExpectedConcentrations(plateId(), m_location, old);
}

QString QSetExpectedConcentrationCommand::description() const
{
    return text() + QLatin1Char(' ') + m_location.toString(CWellLocation::WholePlate);
}

QVariant QSetExpectedConcentrationCommand::beforeValue() const
{
    // When every analyte was changed there is no single old value, so an invalid QVariant is
    // returned.
    if (m_analyteId < 0)
        return QVariant();
    return QVariant(m_oldConcentrations.value(m_analyteId, 0.0));
}

QVariant QSetExpectedConcentrationCommand::afterValue() const
{
    return QVariant(m_concentration);
}
