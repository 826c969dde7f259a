/*
 * Holds a list of flag rules as a four-column Qt table model, plus a second list kept aside as the
 * defaults. data maps Active to a check state, and Parameter, Rule and Limit to the rule's label,
 * comparison symbol and limit. setData writes these back into the rule and announces only the role
 * that changed. Rows are inserted or removed one contiguous range at a time, while
 * revertToDefault, clear and setRuleList replace the whole list under a model reset. Columns and
 * header texts are fixed.
 */
#include "AutoFlagSettingsTableModel.h"

AutoFlagSettingsTableModel::AutoFlagSettingsTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

AutoFlagSettingsTableModel::~AutoFlagSettingsTableModel() = default;

int AutoFlagSettingsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rules.size());
}

int AutoFlagSettingsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

bool AutoFlagSettingsTableModel::isValidCell(const QModelIndex &index) const
{
    // Besides the range checks, an index from another model or one with a parent is refused,
    // because the table is flat.
    return index.isValid() && index.model() == this && !index.parent().isValid() && index.row() >= 0
           && index.row() < m_rules.size() && index.column() >= 0 && index.column() < ColumnCount;
}

QVariant AutoFlagSettingsTableModel::data(const QModelIndex &index, int role) const
{
    if (!isValidCell(index))
        return QVariant();

    const FlagDataRule &rule = m_rules.at(index.row());
    switch (role) {
    case Qt::TextAlignmentRole:
        // Every cell is centred, whatever its column.
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        if (index.column() == ActiveColumn)
            return int(rule.isActive() ? Qt::Checked : Qt::Unchecked);
        return QVariant();
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case ParameterColumn:
            return rule.columnLabel();
        case RuleColumn:
            return rule.comparisonLiteral();
        case LimitColumn:
            return rule.targetVal();
        default:
            return QVariant();
        }
    default:
        return QVariant();
    }
}

bool AutoFlagSettingsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isValidCell(index))
        return false;
    // An unchanged value returns false with no dataChanged; a role that data does not answer
    // yields an invalid variant, so an invalid value for that role also stops here.
    if (data(index, role) == value)
        return false;

    FlagDataRule &rule = m_rules[index.row()];
    const int column = index.column();
    if (role == Qt::CheckStateRole && column == ActiveColumn) {
        rule.setIsActive(value.toInt() == Qt::Checked);
    } else if (role == Qt::EditRole && column == ParameterColumn) {
        rule.setColumnLabel(value.toString());
    } else if (role == Qt::EditRole && column == RuleColumn) {
        rule.setComparisonLiteral(value.toString());
    } else if (role == Qt::EditRole && column == LimitColumn) {
        // toReal turns text that is not a number into 0.
        rule.setTargetVal(value.toReal());
    } else {
        // Nothing was stored, so nothing is announced.
        return false;
    }

    emit dataChanged(index, index, {role});
    return true;
}

QVariant AutoFlagSettingsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ActiveColumn:
        return tr("Active");
    case ParameterColumn:
        return tr("Parameter");
    case RuleColumn:
        return tr("Rule");
    case LimitColumn:
        return tr("Limit");
    default:
        return QVariant();
    }
}

// Header texts are fixed, so renaming is refused.
bool AutoFlagSettingsTableModel::setHeaderData(int, Qt::Orientation, const QVariant &, int)
{
    return false;
}

bool AutoFlagSettingsTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // A row equal to the row count appends; with 3 rules, insertRows(3, 2) adds rows 3 and 4.
    if (parent.isValid() || row < 0 || row > m_rules.size() || count < 1)
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    m_rules.insert(row, count, FlagDataRule());
    endInsertRows();
    return true;
}

bool AutoFlagSettingsTableModel::insertColumns(int, int, const QModelIndex &)
{
    return false;
}

bool AutoFlagSettingsTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // The sum is computed in qsizetype so a large count cannot wrap around int; with 3 rules,
    // removeRows(2, 2) would need row 3, which does not exist, so it fails.
    if (parent.isValid() || row < 0 || count < 1 || qsizetype(row) + count > m_rules.size())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_rules.remove(row, count);
    endRemoveRows();
    return true;
}

bool AutoFlagSettingsTableModel::removeColumns(int, int, const QModelIndex &)
{
    return false;
}

Qt::ItemFlags AutoFlagSettingsTableModel::flags(const QModelIndex &index) const
{
    if (!isValidCell(index))
        return Qt::NoItemFlags;
    // Active is toggled by its check box; the other three columns are edited in place.
    if (index.column() == ActiveColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void AutoFlagSettingsTableModel::revertToDefault()
{
    beginResetModel();
    // The defaults are copied by value, so later edits leave m_defaultRules untouched.
    m_rules = m_defaultRules;
    endResetModel();
}

void AutoFlagSettingsTableModel::clear()
{
    beginResetModel();
    m_rules.clear();
    endResetModel();
}

void AutoFlagSettingsTableModel::setRuleList(const QList<FlagDataRule> &rules)
{
    beginResetModel();
    m_rules = rules;
    endResetModel();
}

void AutoFlagSettingsTableModel::setDefaultRuleList(const QList<FlagDataRule> &rules)
{
    m_defaultRules = rules;
}
