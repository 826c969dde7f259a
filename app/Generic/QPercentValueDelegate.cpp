/*
 * Shows stored fractions as percentages and edits them as percent numbers. displayText and
 * setEditorData multiply by 100, and setModelData divides by 100 before storing. A cell whose
 * display value is not a number falls back to the base delegate at every step. The editor is
 * marked once filled, so an untouched editor writes nothing back, and editingFinished commits and
 * closes it.
 */
#include "QPercentValueDelegate.h"

#include "NumberEditing.h"

#include <QLineEdit>

namespace {

// number gets the converted value, or 0 on failure; the return says whether the variant held a
// number.
bool toNumber(const QVariant &value, double *number)
{
    bool ok = false;
    *number = value.toDouble(&ok);
    return ok;
}

} // namespace

QPercentValueDelegate::QPercentValueDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QPercentValueDelegate::~QPercentValueDelegate() = default;

// format is a QLocale::toString format character such as 'f'; precision is used for display and as
// the editor's decimals.
void QPercentValueDelegate::setDisplayFormatAndPrecision(char format, int precision)
{
    m_displayFormat = format;
    m_displayPrecision = precision;
}

QString QPercentValueDelegate::editString(double value, const QLocale &locale) const
{
    const QString text = locale.toString(value, m_displayFormat, m_displayPrecision);
    // Only fixed-point text with decimals has zeros to trim: 12.5 at precision 2 gives "12.50" and
    // then "12.5".
    if (m_displayFormat == 'f' && m_displayPrecision > 0)
        return NumberEditing::trimFixedPoint(text, locale);
    return text;
}

QString QPercentValueDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    double number = 0;
    if (toNumber(value, &number))
        return locale.toString(number * 100, m_displayFormat, m_displayPrecision) + QLatin1Char('%');
    return QStyledItemDelegate::displayText(value, locale);
}

void QPercentValueDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // A copy of the option, so the caller's layout is untouched; the decoration moves right only
    // when m_decorationOnRight is set.
    QStyleOptionViewItem rightDecoration(option);
    if (m_decorationOnRight)
        rightDecoration.decorationPosition = QStyleOptionViewItem::Right;
    QStyledItemDelegate::paint(painter, rightDecoration, index);
}

QWidget *QPercentValueDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    double number = 0;
    // A cell whose display value is not a number gets the base editor.
    if (!toNumber(index.data(Qt::DisplayRole), &number))
        return QStyledItemDelegate::createEditor(parent, option, index);
    // No top is given, so percentages above 100 can be typed; only the lower bound 0 applies.
    QLineEdit *lineEdit = NumberEditing::createNumberEditor(parent, m_displayPrecision);
    connect(lineEdit, &QLineEdit::editingFinished, this, &QPercentValueDelegate::commitAndCloseEditor);
    return lineEdit;
}

void QPercentValueDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    double number = 0;
    if (!lineEdit || !toNumber(index.data(Qt::DisplayRole), &number)) {
        QStyledItemDelegate::setEditorData(editor, index);
        // The fallback editor is marked too, so editorUnchanged spares it as well.
        NumberEditing::markEditorStart(editor);
        return;
    }
    lineEdit->setAlignment(Qt::AlignRight);
    // Same scaling as displayText, but in the editor's locale without group separators and with
    // trailing zeros trimmed.
    lineEdit->setText(editString(number * 100, NumberEditing::editorLocale(lineEdit)));
    NumberEditing::markEditorStart(lineEdit);
}

void QPercentValueDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The editor shows the stored fraction at the display precision: closed
    // as it opened, it writes nothing rather than the rounded number.
    if (NumberEditing::editorUnchanged(editor))
        return;
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    double number = 0;
    // The editor and the cell are checked again; an editor other than a line edit, or a
    // non-numeric cell, is stored by the base delegate.
    if (!lineEdit || !toNumber(index.data(Qt::DisplayRole), &number)) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Editor text "12.5" is stored as 0.125; text that does not parse stores 0.
    model->setData(index, NumberEditing::parseEditorText(lineEdit) / 100, Qt::EditRole);
}

void QPercentValueDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &) const
{
    // The editor covers exactly the cell's rectangle.
    editor->setGeometry(option.rect);
}

void QPercentValueDelegate::commitAndCloseEditor()
{
    // sender() is the line edit that finished editing; any other sender is ignored.
    auto *editor = qobject_cast<QLineEdit *>(sender());
    if (!editor)
        return;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}
