/*
 * Fills a two-column property table for one standard curve and one analyte from the test's plates,
 * through the base class's rebuild scheduler. The constructor builds the header and the nine rows
 * once; rebuild only rewrites the value column, either from the fitted curve or by clearing it.
 * The curve index and the analyte id select what is shown, and plate changes or group renames ask
 * for a new rebuild. An edit of the fit cell goes to the base class as a command instead of being
 * written into the row.
 */
#include "SingleAnalyteCurveDataModel.h"

#include "CAnalytes.h"
#include "CCurveFit.h"
#include "CExperimentData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CTreeItem.h"
#include "CUserRoles.h"
#include "StandardCurve.h"

#include <cmath>

namespace {

// Column numbers shared by the header row and every property row.
const int TITLE = 0;
const int VALUE = 1;

// Limits are shown only when positive; NaN fails the test as well.
QVariant positiveOrNotAvailable(double value)
{
    if (value > 0)
        return value;
    // Also the text shown for a slope that is not valid, so the proxy in front of the model passes
    // both through unchanged.
    return QStringLiteral("N/A");
}

} // namespace

// The rows must exist before the first rebuild, since rebuild and clearValues reach them only
// through m_root->child(row) and never check for null.
SingleAnalyteCurveDataModel::SingleAnalyteCurveDataModel(int experimentId, QSharedPointer<CTest> test,
                                                         QObject *parent)
    : StandardCurveItemModel(experimentId, test, parent)
    , m_root(new CTreeItem(nullptr))
{
    m_root->setData(TITLE, tr("Property"), Qt::DisplayRole);
    m_root->setData(VALUE, tr("Value"), Qt::DisplayRole);
    // The order must match the Row enum: titles.at(row) below and each child position both rely on
    // it, so GroupRow is "Group" and SlopeRow is "Slope".
    const QStringList titles{QStringLiteral("Group"), QStringLiteral("Fit"),  QStringLiteral("Equation"),
                             QStringLiteral("Weighting"), QStringLiteral("LLoQ"), QStringLiteral("MDD"),
                             QStringLiteral("LoD"), QStringLiteral("RSquared"), QStringLiteral("Slope")};
    for (const QString &title : titles) {
        auto *row = new CTreeItem(m_root);
        row->setData(TITLE, title, Qt::DisplayRole);
        row->setData(VALUE, QVariant(), Qt::DisplayRole);
        m_root->appendChild(row);
    }
    // The statistic names are fixed: the display rules of those names format
    // the numbers, and the proxy leaves "N/A" as it is.
    for (int row : {LloqRow, MddRow, LodRow, RSquaredRow, SlopeRow})
        m_root->child(row)->setData(VALUE, titles.at(row), CUserRoles::StatisticRole);
    // Fills the values at once while the scheduler is off; listening starts only afterwards, so no
    // signal can arrive for a model without values.
    updateCachedData();
    listenToTest();
}

SingleAnalyteCurveDataModel::~SingleAnalyteCurveDataModel()
{
    delete m_root;
}

CTreeItem *SingleAnalyteCurveDataModel::root() const
{
    return m_root;
}

int SingleAnalyteCurveDataModel::curveIndex() const
{
    return m_curveIndex;
}

// No range check here: an index outside the experiment's curves, or -1, makes rebuild clear the
// values.
void SingleAnalyteCurveDataModel::setCurveIndex(int curveIndex)
{
    m_curveIndex = curveIndex;
    rebuildNow();
}

int SingleAnalyteCurveDataModel::analyteId() const
{
    return m_analyteId;
}

void SingleAnalyteCurveDataModel::setAnalyteId(const int &analyteId)
{
    m_analyteId = analyteId;
    rebuildNow();
}

void SingleAnalyteCurveDataModel::listenToTest()
{
    StandardCurveItemModel::listenToTest();
    const QSharedPointer<CTest> owner = test();
    if (!owner)
        return;
    // Qt::UniqueConnection keeps a repeated listenToTest from connecting the same plate signal
    // twice, which would otherwise request one rebuild per connection.
    CPlates *plates = owner->plateList();
    // Any plate: the standards of the curve may lie on any of them.
    connect(plates, &CTestDataManager::dataChanged, this, &SingleAnalyteCurveDataModel::updateCachedData,
            Qt::UniqueConnection);
    connect(plates, &CPlates::groupRenamed, this, &SingleAnalyteCurveDataModel::updateCachedData,
            Qt::UniqueConnection);
}

void SingleAnalyteCurveDataModel::unlistenToTest()
{
    StandardCurveItemModel::unlistenToTest();
    if (const QSharedPointer<CTest> owner = test())
        disconnect(owner->plateList(), nullptr, this, nullptr);
}

void SingleAnalyteCurveDataModel::updateCachedData()
{
    requestRebuild();
}

void SingleAnalyteCurveDataModel::onCurveInserted(int, int, const QString &, const CCurveFitMap &)
{
}

void SingleAnalyteCurveDataModel::onCurveRemoved(int, int)
{
}

void SingleAnalyteCurveDataModel::onSampleGroupAdded(int, int, const QString &)
{
}

void SingleAnalyteCurveDataModel::onSampleGroupRemoved(int, int, const QString &)
{
}

// Titles and the statistic role stay set; only what rebuild writes is reset, including the fit
// cell's edit text, so a later edit compares against an empty value.
void SingleAnalyteCurveDataModel::clearValues()
{
    for (int row = 0; row < RowCount; ++row) {
        CTreeItem *item = m_root->child(row);
        item->setData(VALUE, QVariant(), Qt::DisplayRole);
        item->setData(VALUE, QVariant(), CUserRoles::AnalyteIdRole);
    }
    m_root->child(FitRow)->setData(VALUE, QVariant(), Qt::EditRole);
}

void SingleAnalyteCurveDataModel::rebuild()
{
    const QSharedPointer<CTest> owner = test();
    // All three checks are needed before the at() below: a missing test, an analyte the test no
    // longer has, or a curve position outside the experiment's list.
    const bool valid = owner && owner->analyteList()->ids().contains(m_analyteId) && isCurveIndex(m_curveIndex);
    if (!valid) {
        clearValues();
    } else {
        const CExperimentCurveItem curve = experiment()->orderedStandards().at(m_curveIndex);
        const CCurveFit::FitOption fit = curve.fit().curveFit(m_analyteId);
        // The statistics come from the plates' data for the standard's group, fitted with this
        // analyte's fit option, so a plate change can alter them without any change of the curve.
        const StandardCurve fitted = owner->plateList()->standardCurve(curve.standardName(), fit, m_analyteId);
        const QString fitText = CCurveFit::curveFitEnumToString(fit);

        // Rows whose value depends on the analyte also carry its id in the analyte-id role;
        // GroupRow, FitRow and RSquaredRow get an empty one.
        const auto set = [this](int row, const QVariant &value, bool withAnalyte) {
            CTreeItem *item = m_root->child(row);
            item->setData(VALUE, value, Qt::DisplayRole);
            item->setData(VALUE, withAnalyte ? QVariant(m_analyteId) : QVariant(), CUserRoles::AnalyteIdRole);
        };
        set(GroupRow, curve.standardName(), false);
        set(FitRow, fitText, false);
        // The edit role holds the same fit text, so an editor opens on the current fit, and
        // setData can turn down a value equal to it.
        m_root->child(FitRow)->setData(VALUE, fitText, Qt::EditRole);
        set(EquationRow, fitted.equation(), true);
        set(WeightingRow, CCurveFit::weightingForFit(fit), true);
        set(LloqRow, positiveOrNotAvailable(fitted.lloq()), true);
        set(MddRow, positiveOrNotAvailable(fitted.mdd()), true);
        set(LodRow, positiveOrNotAvailable(fitted.lod()), true);
        set(RSquaredRow, fitted.rSquared(), false);
        set(SlopeRow, fitted.hasValidSlope() ? QVariant(fitted.slope()) : QVariant(QStringLiteral("N/A")), true);
    }
    // Covers all nine value cells in both branches, since clearing also changes them; only the
    // display role is announced.
    emit dataChanged(index(0, VALUE), index(RowCount - 1, VALUE), {Qt::DisplayRole});
}

Qt::ItemFlags SingleAnalyteCurveDataModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    // Only the value cell of the fit row can be edited; the title column and every other row keep
    // the base flags.
    if (index.row() == FitRow && index.column() == VALUE)
        result |= Qt::ItemIsEditable;
    return result;
}

bool SingleAnalyteCurveDataModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // An unchanged value in that role is turned down without any command.
    if (!index.isValid() || index.data(role) == value)
        return false;
    // Only the fit value turns into a command; the titles are no fit text.
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.row() == FitRow && index.column() == VALUE
        && !index.parent().isValid())
        replaceFit(m_curveIndex, m_analyteId, value.toString());
    emit dataChanged(index, index, {role});
    return true;
}
