#include "DecimalNumberDelegate.h"

#include "CUserRoles.h"
#include "FormatRule.h"
#include "NumberEditing.h"

#include <QLineEdit>

DecimalNumberDelegate::DecimalNumberDelegate(QObject *parent)
    : DecimalNumberDelegate(false, parent)
{
}

DecimalNumberDelegate::DecimalNumberDelegate(bool showUnits, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_showUnits(showUnits)
{
}

DecimalNumberDelegate::~DecimalNumberDelegate() = default;

void DecimalNumberDelegate::setDisplayFormatAndPrecision(char format, int precision)
{
    m_displayFormat = format;
    m_displayPrecision = precision;
}

void DecimalNumberDelegate::setEditFormatAndPrecision(char format, int precision)
{
    m_editFormat = format;
    m_editPrecision = precision;
}

bool DecimalNumberDelegate::showUnits() const
{
    return m_showUnits;
}

void DecimalNumberDelegate::setShowUnits(bool showUnits)
{
    m_showUnits = showUnits;
}

bool DecimalNumberDelegate::isNumericValue(const QModelIndex &index) const
{
    const QVariant rule = index.data(CUserRoles::FormatRuleRole);
    return rule.isValid() && rule.canConvert<FormatRule>()
        && rule.value<FormatRule>().numberType() != FormatRule::Plain;
}

QString DecimalNumberDelegate::editString(double value, const QLocale &locale, int precision, bool trim) const
{
    const QString text = locale.toString(value, m_editFormat, precision);
    if (trim && precision > 0 && m_editFormat == 'f')
        return NumberEditing::trimFixedPoint(text, locale);
    return text;
}

int DecimalNumberDelegate::editPrecisionFor(const QModelIndex &index) const
{
    const QVariant precision = index.data(CUserRoles::EditPrecisionRole);
    return precision.isValid() ? precision.toInt() : m_editPrecision;
}

QWidget *DecimalNumberDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    if (!isNumericValue(index)) {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *lineEdit = qobject_cast<QLineEdit *>(editor))
            lineEdit->setMaxLength(m_maxTextLength);
        return editor;
    }
    bool ok = false;
    const double top = index.data(CUserRoles::MaxValueRole).toDouble(&ok);
    QLineEdit *lineEdit = NumberEditing::createNumberEditor(parent, editPrecisionFor(index),
                                                            ok && top >= 0 ? std::optional<double>(top) : std::nullopt);
    connect(lineEdit, &QLineEdit::editingFinished, this, &DecimalNumberDelegate::commitAndCloseEditor);
    return lineEdit;
}

void DecimalNumberDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (!isNumericValue(index) || !lineEdit) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    bool ok = false;
    double value = index.data(Qt::DisplayRole).toDouble(&ok);
    if (!ok)
        value = 0.0;
    lineEdit->setAlignment(Qt::AlignRight);
    lineEdit->setText(editString(value, NumberEditing::editorLocale(lineEdit), editPrecisionFor(index), false));
}

void DecimalNumberDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (!isNumericValue(index) || !lineEdit) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    model->setData(index, NumberEditing::parseEditorText(lineEdit), Qt::EditRole);
}

void DecimalNumberDelegate::commitAndCloseEditor()
{
    auto *editor = qobject_cast<QLineEdit *>(sender());
    if (!editor)
        return;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DecimalNumberDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Units go on the painted text only, never into displayText, so that
    // copies of the cell carry the bare number.
    if (m_showUnits && !option->text.isEmpty()) {
        const QVariant units = index.data(CUserRoles::UnitsRole);
        if (units.isValid())
            option->text += QLatin1Char(' ') + units.toString();
    }
    if (m_decorationOnRight && isNumericValue(index))
        option->decorationPosition = QStyleOptionViewItem::Right;
}
