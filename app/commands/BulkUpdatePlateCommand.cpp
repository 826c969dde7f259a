/*
 * Applies a pasted BulkUpdatePlateRequest to one plate of a weakly held test and builds its
 * inverse. Each redo first turns the plate's current values into an undo request, then applies the
 * paste. Undo applies that saved request with a false third argument. oldValues widens every map
 * of the request to the replicate partners of its wells, so the inverse lists each well the paste
 * can reach.
 */
#include "BulkUpdatePlateCommand.h"

#include "CAnalytes.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"

BulkUpdatePlateCommand::BulkUpdatePlateCommand(int plateId, const BulkUpdatePlateRequest &request,
                                               QSharedPointer<CTest> test, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_plateId(plateId)
    , m_test(test)
    , m_request(request)
{
    setText(QStringLiteral("Paste Well Data"));
}

BulkUpdatePlateCommand::~BulkUpdatePlateCommand() = default;

BulkUpdatePlateRequest BulkUpdatePlateCommand::oldValues(const CTest &test) const
{
    BulkUpdatePlateRequest old;
    // A plate the list no longer holds yields an empty request, so the later undo changes nothing.
    const CPlateData *plate = test.plateList()->plate(m_plateId);
    if (!plate)
        return old;

    QMap<CWellLocation, QString> sampleIds = m_request.getSampleIdUpdates();
    // The map is widened to the partners before old values are read, so a paste into one well of a
    // replicate pair records the old sample IDs of both wells.
    CPlates::includeReplicates(sampleIds, plate);
    for (auto it = sampleIds.cbegin(); it != sampleIds.cend(); ++it)
        old.addSampleIdUpdate(it.key(), plate->wellAt(it.key()).sampleID());

    // Analytes the manager does not hold are not applied, so they need no
    // entry. A well without a value undoes to 0 (concentration) and 1
    // (dilution), what the well reads as without one.
    const QList<int> analytes = test.analyteList()->ids();
    // The loop runs over the manager's analytes rather than the request's. An analyte with no
    // updates gives empty maps and adds nothing.
    for (int analyte : analytes) {
        QMap<CWellLocation, double> concentrations = m_request.getConcentrationUpdates(analyte);
        CPlates::includeReplicates(concentrations, plate);
        for (auto it = concentrations.cbegin(); it != concentrations.cend(); ++it)
            old.addConcentrationUpdate(analyte, it.key(), plate->wellAt(it.key()).expectedConcentration(analyte));
        QMap<CWellLocation, double> dilutions = m_request.getDilutionUpdates(analyte);
        CPlates::includeReplicates(dilutions, plate);
        for (auto it = dilutions.cbegin(); it != dilutions.cend(); ++it)
            old.addDilutionUpdate(analyte, it.key(), plate->wellAt(it.key()).dilutionFactor(analyte));
    }
    return old;
}

void BulkUpdatePlateCommand::redo()
{
    const QSharedPointer<CTest> test = m_test.toStrongRef();
    // When the test is gone, redo returns before the base redo, so no child command runs either.
    if (!test)
        return;
    QUndoCommand::redo();
    // Old values are captured on every redo, so a redo after an undo records the state as it is at
    // that moment.
    m_undoRequest = oldValues(*test);
    test->plateList()->bulkUpdateWells(m_plateId, m_request);
}

void BulkUpdatePlateCommand::undo()
{
    const QSharedPointer<CTest> test = m_test.toStrongRef();
    if (!test)
        return;
    QUndoCommand::undo();
    test->plateList()->bulkUpdateWells(m_plateId, m_undoRequest, false);
}
