/*
 * Splits cells by their format rule: numeric cells get a NumberEditing line edit with the cell's
 * edit precision and maximum, and other cells get the base editor capped at m_maxTextLength. A
 * number editor commits itself through editingFinished. The closeEditor handler then disconnects
 * it, and eventFilter passes Return and Enter to it, so that each edit is committed once.
 * setModelData writes nothing when the editor is left unchanged.
 */
#include "DecimalNumberDelegate.h"

#include "CUserRoles.h"
#include "FormatRule.h"
#include "NumberEditing.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
// Marks the editors made here, so eventFilter can tell them from other editors.
const char kNumberEditorProperty[] = "quorinNumberEditor";
}

DecimalNumberDelegate::DecimalNumberDelegate(QObject *parent)
    : DecimalNumberDelegate(false, parent)
{
}

DecimalNumberDelegate::DecimalNumberDelegate(bool showUnits, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_showUnits(showUnits)
{
    // Once an editor is closed, by whichever path, its later editingFinished
    // (the focus leaving the hidden editor) must not commit it a second time.
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget *editor) {
        // Editors that are not line edits were never connected. Disconnecting a line edit that was
        // never connected does nothing.
        if (auto *lineEdit = qobject_cast<QLineEdit *>(editor))
            disconnect(lineEdit, &QLineEdit::editingFinished, this, &DecimalNumberDelegate::commitAndCloseEditor);
    });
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
    // A missing or unconvertible rule makes the cell a text cell.
    return rule.isValid() && rule.canConvert<FormatRule>()
        && rule.value<FormatRule>().numberType() != FormatRule::Plain;
}

QString DecimalNumberDelegate::editString(double value, const QLocale &locale, int precision, bool trim) const
{
    const QString text = locale.toString(value, m_editFormat, precision);
    // Example, going by the trim described in the header: with 'f' and precision 6, "1.500000"
    // becomes "1.5" and "2.000000" becomes "2".
    if (trim && precision > 0 && m_editFormat == 'f')
        return NumberEditing::trimFixedPoint(text, locale);
    return text;
}

int DecimalNumberDelegate::editPrecisionFor(const QModelIndex &index) const
{
    const QVariant precision = index.data(CUserRoles::EditPrecisionRole);
    // The cell's EditPrecisionRole overrides the delegate's own default.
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
    // A missing, unconvertible or negative maximum leaves the editor without an upper limit.
    const double top = index.data(CUserRoles::MaxValueRole).toDouble(&ok);
    QLineEdit *lineEdit = NumberEditing::createNumberEditor(parent, editPrecisionFor(index),
                                                            ok && top >= 0 ? std::optional<double>(top) : std::nullopt);
    lineEdit->setProperty(kNumberEditorProperty, true);
    connect(lineEdit, &QLineEdit::editingFinished, this, &DecimalNumberDelegate::commitAndCloseEditor);
    return lineEdit;
}

void DecimalNumberDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (!isNumericValue(index) || !lineEdit) {
        QStyledItemDelegate::setEditorData(editor, index);
        NumberEditing::markEditorStart(editor);
        return;
    }
    bool ok = false;
    // A display value that does not read as a number opens the editor at 0.
    double value = index.data(Qt::DisplayRole).toDouble(&ok);
    if (!ok)
        value = 0.0;
    lineEdit->setAlignment(Qt::AlignRight);
    // The text is untrimmed, in the editor's locale: 1.5 with 'f' and precision 6 shows as
    // "1.500000".
    lineEdit->setText(editString(value, NumberEditing::editorLocale(lineEdit), editPrecisionFor(index), false));
    // The mark is taken after the text is set, so what the user first saw is the starting point
    // for later checks.
    NumberEditing::markEditorStart(lineEdit);
}

void DecimalNumberDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The editor shows the stored value rounded to the edit precision (or
    // cut to the editor's length): closed as it opened, it writes nothing.
    if (NumberEditing::editorUnchanged(editor))
        return;
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (!isNumericValue(index) || !lineEdit) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // The parsed value is written with the edit role, not the display role.
    model->setData(index, NumberEditing::parseEditorText(lineEdit), Qt::EditRole);
}

bool DecimalNumberDelegate::eventFilter(QObject *object, QEvent *event)
{
    // A number editor commits itself through editingFinished on Return and
    // Enter; the base class would queue a second commit of the same editor,
    // arriving after the view has closed it.
    if (event->type() == QEvent::KeyPress && object->property(kNumberEditorProperty).toBool()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning false lets the key reach the line edit, which then emits editingFinished.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void DecimalNumberDelegate::commitAndCloseEditor()
{
    // Called other than through a line edit's signal, sender() gives null and nothing happens.
    auto *editor = qobject_cast<QLineEdit *>(sender());
    if (!editor)
        return;
    // The commit comes before the close, so the model has the value before the view closes the
    // editor.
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
    // Numeric cells put their icon to the right of the number.
    if (m_decorationOnRight && isNumericValue(index))
        option->decorationPosition = QStyleOptionViewItem::Right;
}
