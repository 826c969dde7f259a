/*
 * Builds a two-column analyte/fit table for one standard curve of the base's experiment. The rows
 * are rebuilt with a model reset in two cases: at once through setCurveIndex, or through the
 * base's requestRebuild, which analyte renames reach via updateCachedData. Each row pairs an
 * analyte name with the curve's fit for that analyte's id, and the id rides on the fit cell.
 * Editing a fit only issues replaceFit. The table changes when a rebuild runs again, since the
 * curve and group slots are left empty here.
 */
#include "MultiAnalyteCurveDataModel.h"

#include "CAnalytes.h"
#include "CCurveFit.h"
#include "CExperimentData.h"
#include "CTest.h"
#include "CTreeItem.h"
#include "CUserRoles.h"

namespace {
// Column numbers shared by the header root, the rows and flags().
const int ANALYTE = 0;
const int FIT = 1;
} // namespace

MultiAnalyteCurveDataModel::MultiAnalyteCurveDataModel(int experimentId, QSharedPointer<CTest> test,
                                                       QObject *parent)
    : StandardCurveItemModel(experimentId, test, parent)
    , m_root(new CTreeItem(nullptr))
{
    // The root's own cells serve as the column titles.
    m_root->setData(ANALYTE, tr("Analyte"), Qt::DisplayRole);
    m_root->setData(FIT, tr("Fit"), Qt::DisplayRole);
    // Rows appear only once isCurveIndex accepts m_curveIndex, which starts at -1, so an early
    // build yields an empty table.
    updateCachedData();
    listenToTest();
    // Without a test there is no analyte manager to follow for renames.
    if (const QSharedPointer<CTest> owner = this->test())
        connect(owner->analyteList(), &CTestDataManager::nameChanged, this,
                &MultiAnalyteCurveDataModel::updateCachedData);
}

MultiAnalyteCurveDataModel::~MultiAnalyteCurveDataModel()
{
    delete m_root;
}

CTreeItem *MultiAnalyteCurveDataModel::root() const
{
    return m_root;
}

int MultiAnalyteCurveDataModel::curveIndex() const
{
    return m_curveIndex;
}

void MultiAnalyteCurveDataModel::setCurveIndex(int curveIndex)
{
    m_curveIndex = curveIndex;
    // Bypasses requestRebuild so the table matches the new index when this returns.
    rebuildNow();
}

void MultiAnalyteCurveDataModel::updateCachedData()
{
    requestRebuild();
}

// Left empty so that curve and group insertions or removals do not rebuild this table.
void MultiAnalyteCurveDataModel::onCurveInserted(int, int, const QString &, const CCurveFitMap &)
{
}

void MultiAnalyteCurveDataModel::onCurveRemoved(int, int)
{
}

void MultiAnalyteCurveDataModel::onSampleGroupAdded(int, int, const QString &)
{
}

void MultiAnalyteCurveDataModel::onSampleGroupRemoved(int, int, const QString &)
{
}

void MultiAnalyteCurveDataModel::rebuild()
{
    beginResetModel();
    // Clearing inside the reset keeps views from holding indexes into deleted rows.
    m_root->removeAllChildren();
    const QSharedPointer<CTest> owner = test();
    if (owner && isCurveIndex(m_curveIndex)) {
        const CCurveFitMap fit = experiment()->orderedStandards().at(m_curveIndex).fit();
        const CAnalytes *analytes = owner->analyteList();
        const QStringList names = analytes->currentNames();
        const QList<int> ids = analytes->ids();
        // Names and ids are paired by position; names.value(i) yields an empty name if the name
        // list is shorter.
        for (int i = 0; i < ids.size(); ++i) {
            const QString fitText = CCurveFit::curveFitEnumToString(fit.curveFit(ids.at(i)));
            auto *row = new CTreeItem(m_root);
            row->setData(ANALYTE, names.value(i), Qt::DisplayRole);
            row->setData(FIT, fitText, Qt::DisplayRole);
            // The edit role gets the same text, so an editor opens on the current fit.
            row->setData(FIT, fitText, Qt::EditRole);
            // setData reads the analyte id back from this cell to know which analyte's fit to
            // replace.
            row->setData(FIT, ids.at(i), CUserRoles::AnalyteIdRole);
            m_root->appendChild(row);
        }
    }
    endResetModel();
}

Qt::ItemFlags MultiAnalyteCurveDataModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Only the fit column adds editability; analyte names keep the base flags.
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    if (index.column() == FIT)
        result |= Qt::ItemIsEditable;
    return result;
}

bool MultiAnalyteCurveDataModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Re-entering the current fit, e.g. "4PL" over "4PL", returns false and issues no command.
    if (index.data(role) == value)
        return false;
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || index.column() != FIT)
        return true;
    const QVariant analyte = index.data(CUserRoles::AnalyteIdRole);
    // A cell without an analyte id cannot be mapped to a fit, so the edit is refused.
    if (!analyte.isValid())
        return false;
    // The row text is not updated here; it changes when a later rebuild reads the replaced fit.
    return replaceFit(m_curveIndex, analyte.toInt(), value.toString());
}
