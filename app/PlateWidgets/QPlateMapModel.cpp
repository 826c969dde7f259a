/*
 * Serves one plate of a test as a grid of cells, reading every well from the test's plate list
 * each time a view asks instead of caching it. Plate-list change signals go to plateChanged, which
 * drops other plates' ids and passes the rest to the RebuildScheduler; its callback, resetShape,
 * re-reads the grid size inside a model reset. The helpers turn view indexes into well locations
 * under the model's location type, then hand them to the plate list directly or wrap them in a
 * command run through the test.
 */
#include "QPlateMapModel.h"

#include "CAnalytes.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "DisplayFormatProxyModel.h"
#include "MultiAnalyteDilutionModel.h"
#include "OutsideText.h"
#include "QResetWellsCommand.h"
#include "RebuildScheduler.h"

// The scheduler is parented to the model and calls back into resetShape. The shape is taken before
// the signals are connected, so the counts are set before any change can arrive.
QPlateMapModel::QPlateMapModel(QSharedPointer<CTest> test, int plateId, QObject *parent,
                               CWellLocation::LocationType type)
    : QAbstractTableModel(parent), m_test(std::move(test)), m_plateId(plateId), m_locationType(type),
      m_scheduler(new RebuildScheduler([this] { resetShape(); }, this))
{
    takeShape();
    connectSignals();
}

// The template test is built with null security and configuration pointers. If it holds no plate
// with id 1, findPlate finds nothing and the model reports an empty grid.
QPlateMapModel::QPlateMapModel(QObject *parent)
    : QAbstractTableModel(parent),
      m_test(QSharedPointer<CTest>::create(QSharedPointer<SecurityPolicy>(),
                                           QSharedPointer<CInstrumentConfigurationFile>(),
                                           QSharedPointer<CUserConfigurationFile>(), true)),
      m_plateId(1),
      m_scheduler(new RebuildScheduler([this] { resetShape(); }, this))
{
    takeShape();
    connectSignals();
}

QPlateMapModel::~QPlateMapModel() = default;

// Every reader goes through this lookup, so a plate removed from the manager makes each query
// answer empty or default values instead of touching a freed record.
CPlateData *QPlateMapModel::findPlate() const
{
    if (!m_test)
        return nullptr;
    return m_test->plateList()->find(m_plateId);
}

CWellLocation QPlateMapModel::locationOf(int row, int column) const
{
    return CWellLocation(row, column, m_locationType);
}

// Only a 384-well plate shown whole gets 16 by 24. A 384 quadrant, a 96-well plate or a missing
// plate all get 8 by 12, though rowCount reports 0 while the plate is missing.
void QPlateMapModel::takeShape()
{
    const CPlateData *plate = findPlate();
    const bool whole384 = plate && plate->plateSize() == CPlateData::Plate384
        && m_locationType == CWellLocation::WholePlate;
    m_rows = whole384 ? 16 : 8;
    m_columns = whole384 ? 24 : 12;
}

// The counts change between begin and end, so no view sees the new size without the reset that
// announces it.
void QPlateMapModel::resetShape()
{
    beginResetModel();
    takeShape();
    endResetModel();
}

int QPlateMapModel::rowCount(const QModelIndex &parent) const
{
    // A plate gone from the manager shows nothing rather than a stale grid.
    // Cells have no children: a table, not a tree.
    if (parent.isValid() || !findPlate())
        return 0;
    return m_rows;
}

int QPlateMapModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !findPlate())
        return 0;
    return m_columns;
}

QVariant QPlateMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers are letters from the section number: 0 gives "A" and 15 gives "P". Sections past
    // 25 have no single letter and show "-". Column headers fall to the base class, which numbers
    // them from 1.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) {
        if (section >= 0 && section <= 25)
            return QString(QChar('A' + section));
        return QStringLiteral("-");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant QPlateMapModel::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return QVariant();
    const CPlateData *plate = findPlate();
    const CWellLocation location = locationOf(index.row(), index.column());
    // A missing plate yields a default well record, so the tooltip still builds its lines.
    const CWellData well = plate ? plate->wellAt(location) : CWellData();
    if (role == Qt::ToolTipRole) {
        // Sample IDs, group and analyte names come from files and users.
        return OutsideText::forToolTip(QStringList{QStringLiteral("Well: ") + location.toString(CWellLocation::WholePlate),
                           QStringLiteral("Sample ID: ") + well.sampleID(),
                           QStringLiteral("Group: ") + well.group().name(),
                           concentrationLine(well)}
                                           .join(QLatin1Char('\n')));
    }
    // Display and edit roles both carry the whole well record rather than text, for the delegates
    // to unpack.
    return QVariant::fromValue(well);
}

QString QPlateMapModel::concentrationLine(const CWellData &well) const
{
    const CAnalytes *analytes = m_test ? m_test->analyteList() : nullptr;
    int analyteId = m_concentrationAnalyteId;
    // A stored id that the analyte list lacks, including the initial -1, is replaced by the first
    // analyte's id, or by -1 when the list is empty.
    if (analytes && !analytes->find(analyteId))
        analyteId = analytes->size() > 0 ? analytes->idAt(0) : -1;
    QString line = QStringLiteral("Conc.");
    const CTestData *analyte = analytes ? analytes->find(analyteId) : nullptr;
    if (m_concentrationAnalyteNamed && analyte)
        line += QStringLiteral(" (") + analyte->name() + QLatin1Char(')');
    // With 3 decimal places and an expected concentration of 2.5, the line reads "Conc.: 2.500",
    // or "Conc. (X): 2.500" when named and the analyte is called X.
    return line + QStringLiteral(": ")
        + QString::number(well.expectedConcentration(analyteId), 'f', decimalPlaces());
}

// Nothing is emitted here: data computes the tooltip when it is asked, so the next hover already
// shows the new analyte.
void QPlateMapModel::setConcentrationAnalyte(int analyteId, bool named)
{
    m_concentrationAnalyteId = analyteId;
    m_concentrationAnalyteNamed = named;
}

int QPlateMapModel::concentrationAnalyte() const
{
    return m_concentrationAnalyteId;
}

// Indexes with a negative row or column or with no model are dropped, so the result can be shorter
// than the input.
QList<CWellLocation> QPlateMapModel::toLocations(const QList<QModelIndex> &indexes) const
{
    QList<CWellLocation> locations;
    locations.reserve(indexes.size());
    for (const QModelIndex &index : indexes) {
        if (index.row() >= 0 && index.column() >= 0 && index.model())
            locations.append(locationOf(index.row(), index.column()));
    }
    return locations;
}

QList<QModelIndex> QPlateMapModel::toIndexes(const QList<CWellLocation> &locations) const
{
    QList<QModelIndex> indexes;
    indexes.reserve(locations.size());
    // Each location is turned into a row and column for this model's location type. A pair outside
    // the grid gives an invalid index from the table model.
    for (const CWellLocation &location : locations)
        indexes.append(index(location.row(m_locationType), location.col(m_locationType)));
    return indexes;
}

QString QPlateMapModel::nextAvailableGroupName(CGroupData::GroupType type) const
{
    QString base = m_test->plateList()->defaultGroupName(type);
    // For a quadrant view, "Q", the location type's integer value and a space go before the
    // default name. The plate list then picks a name not yet taken from that base.
    if (m_locationType != CWellLocation::WholePlate)
        base.prepend(QStringLiteral("Q%1 ").arg(int(m_locationType)));
    return m_test->plateList()->nextAvailableGroupName(type, base);
}

QList<QString> QPlateMapModel::groupsOnPlate(CGroupData::GroupType type) const
{
    QList<QString> names;
    const CPlateData *plate = findPlate();
    if (!plate)
        return names;
    for (const CGroupData &group : plate->groups()) {
        if (group.type() == type)
            names.append(group.name());
    }
    return names;
}

void QPlateMapModel::resetSelectedWells(const QList<QModelIndex> &indexes)
{
    if (indexes.isEmpty())
        return;
    const CPlateData *plate = findPlate();
    if (!plate)
        return;
    QList<CWellLocation> grouped;
    for (const CWellLocation &location : toLocations(indexes)) {
        // Blank-type wells are filtered out, so the command only names wells that belong to a
        // group.
        if (plate->wellAt(location).group().type() != CGroupData::Blank)
            grouped.append(location);
    }
    if (grouped.isEmpty())
        return;
    m_test->doCommand(new QResetWellsCommand(m_plateId, grouped, m_test, nullptr));
}

QSharedPointer<QAbstractItemModel> QPlateMapModel::createDilutionModel() const
{
    // The source is parented to the proxy and dies with it. The proxy has no parent, so the
    // returned shared pointer is its only owner.
    auto *proxy = new DisplayFormatProxyModel(m_test);
    auto *source = new MultiAnalyteDilutionModel(m_test, proxy);
    proxy->setSourceModel(source);
    return QSharedPointer<QAbstractItemModel>(proxy);
}

int QPlateMapModel::plateId() const
{
    return m_plateId;
}

QSharedPointer<CTest> QPlateMapModel::test() const
{
    return m_test;
}

CWellLocation::LocationType QPlateMapModel::locationType() const
{
    return m_locationType;
}

CPlateData QPlateMapModel::plate() const
{
    const CPlateData *plate = findPlate();
    // A copy of the record, or an empty 96-well plate when the id no longer resolves.
    return plate ? *plate : CPlateData(CPlateData::Plate96);
}

int QPlateMapModel::plateSize() const
{
    const CPlateData *plate = findPlate();
    // 0 for a missing plate.
    return plate ? plate->numWells() : 0;
}

int QPlateMapModel::plateIndex() const
{
    return m_test->plateList()->indexOf(m_plateId);
}

void QPlateMapModel::setPlateId(int plateId)
{
    // The id and the shape change inside one reset. The signals are left as they are, because
    // plateChanged compares against m_plateId each time it is called.
    beginResetModel();
    m_plateId = plateId;
    takeShape();
    endResetModel();
}

int QPlateMapModel::decimalPlaces() const
{
    const auto settings = m_test ? m_test->userConfigurationFile() : QSharedPointer<CUserConfigurationFile>();
    // Falls back to 3 places when there is no test or no user configuration.
    return settings ? settings->decimalPlaces() : 3;
}

void QPlateMapModel::setWellsToRun(const QList<QModelIndex> &indexes, bool shouldRun)
{
    if (!indexes.isEmpty())
        m_test->plateList()->setShouldRunWells(m_plateId, toLocations(indexes), shouldRun);
}

void QPlateMapModel::setRunStatus(const QModelIndex &index, CWellData::WellRunStatus status)
{
    if (index.isValid())
        m_test->plateList()->setRunStatus(m_plateId, locationOf(index.row(), index.column()), status);
}

void QPlateMapModel::clearRunStatus()
{
    m_test->plateList()->clearRunResults(m_plateId);
}

void QPlateMapModel::connectSignals()
{
    CPlates *plates = m_test->plateList();
    // Data changes and size changes both go to plateChanged. A size change also matters because
    // takeShape chooses the grid from the plate size.
    connect(plates, &CTestDataManager::dataChanged, this, &QPlateMapModel::plateChanged);
    connect(plates, &CPlates::plateSizeChanged, this, &QPlateMapModel::plateChanged);
}

void QPlateMapModel::disconnectSignals()
{
    // Removes every connection from the plate list to this model, including both made in
    // connectSignals.
    disconnect(m_test->plateList(), nullptr, this, nullptr);
}

RebuildScheduler *QPlateMapModel::rebuildScheduler() const
{
    return m_scheduler;
}

void QPlateMapModel::plateChanged(int plateId)
{
    // Only a request: when resetShape actually runs is up to the scheduler.
    if (plateId == m_plateId)
        m_scheduler->request();
}
