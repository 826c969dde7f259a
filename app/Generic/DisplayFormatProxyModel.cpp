/*
 * An identity proxy that changes only cells whose source gives a StatisticRole. For those cells it
 * asks the test's number formatter for a rule keyed by the statistic and the analyte id. From that
 * rule it derives the display text, units, edit precision, rule, maximum value and maximum length.
 * Every other role and cell passes through unchanged. When the test's display rules change, it
 * announces a DisplayRole change over the whole top-level table.
 */
#include "DisplayFormatProxyModel.h"

#include "CAnalytes.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "FormatRule.h"
#include "NumberFormatter.h"

DisplayFormatProxyModel::DisplayFormatProxyModel(QSharedPointer<CTest> test, QObject *parent)
    : QIdentityProxyModel(parent)
    , m_test(std::move(test))
{
    // Without a test there is no connection, and data() passes every role through.
    if (m_test)
        connect(m_test.data(), &CTest::displayRulesChanged, this, &DisplayFormatProxyModel::onDisplayRulesChanged);
}

DisplayFormatProxyModel::~DisplayFormatProxyModel() = default;

void DisplayFormatProxyModel::onDisplayRulesChanged()
{
    const int rows = rowCount();
    const int columns = columnCount();
    // An empty model has no corner indexes to announce.
    if (rows <= 0 || columns <= 0)
        return;
    // rowCount() and columnCount() here are taken with no parent, so the range covers top-level
    // cells only.
    emit dataChanged(index(0, 0), index(rows - 1, columns - 1), {Qt::DisplayRole});
}

QVariant DisplayFormatProxyModel::data(const QModelIndex &index, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case CUserRoles::UnitsRole:
    case CUserRoles::EditPrecisionRole:
    case CUserRoles::FormatRuleRole:
    case CUserRoles::MaxValueRole:
    case CUserRoles::MaxLengthRole:
        break;
    default:
        return QIdentityProxyModel::data(index, role);
    }
    // The display value is taken from the source, so the proxy's own formatted text is never
    // formatted again.
    const QModelIndex source = mapToSource(index);
    const QVariant statistic = source.data(CUserRoles::StatisticRole);
    if (!statistic.isValid() || !m_test)
        return QIdentityProxyModel::data(index, role);

    const QVariant analyte = source.data(CUserRoles::AnalyteIdRole);
    // Cells without an analyte are looked up with id -1.
    const int analyteId = analyte.isValid() ? analyte.toInt() : -1;
    const FormatRule rule = m_test->numberFormatter().formatRuleForColumn(statistic.toString(), analyteId);
    switch (role) {
    case Qt::DisplayRole:
        return rule.formatAsString(source.data(Qt::DisplayRole));
    case CUserRoles::UnitsRole:
        // Units come from the analyte list only for a known analyte and a unitized rule. Otherwise
        // the source's own units role is returned.
        if (analyteId != -1 && rule.isUnitized()) {
            if (const CAnalyteData *analyteData = m_test->analyteList()->find(analyteId))
                return analyteData->units();
        }
        return source.data(role);
    case CUserRoles::EditPrecisionRole:
        return rule.editPrecision();
    case CUserRoles::FormatRuleRole:
        return QVariant::fromValue(rule);
    case CUserRoles::MaxValueRole:
        return rule.maxValue();
    case CUserRoles::MaxLengthRole:
        return rule.maxLength();
    default:
        return source.data(role);
    }
}
