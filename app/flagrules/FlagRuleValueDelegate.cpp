/*
 * Picks, for each cell of a flag rule table's limit column, either a decimal or a percentage
 * delegate, and forwards every editor, model and display call to it. The choice reads the
 * parameter text in the same row's ParameterColumn and looks it up in the percentage list. Any
 * other parameter, an empty or unknown one included, gets the decimal delegate. Both inner
 * delegates are children of this one.
 */
#include "FlagRuleValueDelegate.h"

#include "AutoFlagSettingsTableModel.h"
#include "DecimalNumberDelegate.h"
#include "QPercentValueDelegate.h"

FlagRuleValueDelegate::FlagRuleValueDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_decimalDelegate(new DecimalNumberDelegate(this))
    , m_percentDelegate(new QPercentValueDelegate(this))
{
    m_decimalDelegate->setDisplayFormatAndPrecision('g', 6);
    m_decimalDelegate->setEditFormatAndPrecision('g', 6);
    // Only the display format is set on the percentage delegate; its editor keeps its own
    // settings.
    m_percentDelegate->setDisplayFormatAndPrecision('g', 6);
}

FlagRuleValueDelegate::~FlagRuleValueDelegate() = default;

QString FlagRuleValueDelegate::getColumnName(const QModelIndex &index) const
{
    // An invalid index gives an empty name, which falls to the decimal delegate.
    if (!index.isValid())
        return QString();
    return index.sibling(index.row(), AutoFlagSettingsTableModel::ParameterColumn).data(Qt::DisplayRole).toString();
}

QStyledItemDelegate *FlagRuleValueDelegate::delegateFor(const QModelIndex &index) const
{
    // The match is case-sensitive: "result cv" does not match "Result CV".
    if (m_percentageColumns.contains(getColumnName(index), Qt::CaseSensitive))
        return m_percentDelegate;
    return m_decimalDelegate;
}

QWidget *FlagRuleValueDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    return delegateFor(index)->createEditor(parent, option, index);
}

void FlagRuleValueDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    delegateFor(index)->setEditorData(editor, index);
}

void FlagRuleValueDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                         const QModelIndex &index) const
{
    delegateFor(index)->setModelData(editor, model, index);
}

void FlagRuleValueDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The chosen delegate formats the raw value; the base initStyleOption is not called.
    option->text = delegateFor(index)->displayText(index.data(Qt::DisplayRole), option->locale);
}
