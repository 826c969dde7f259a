/*
 * Helpers for number editors and for telling whether an editor was changed. markEditorStart stores
 * the editor's user-property value in a dynamic property. editorUnchanged compares the current
 * value with it, so delegates can skip writing an untouched editor.
 */
#include "NumberEditing.h"

#include <QDoubleValidator>
#include <QLineEdit>
#include <QMetaProperty>

namespace {

const char START_VALUE_PROPERTY[] = "quorinEditorStartValue";

// What the editor holds, as the delegates read and write it.
QVariant editorValue(const QWidget *editor)
{
    const QMetaProperty property = editor->metaObject()->userProperty();
    return property.isValid() ? property.read(editor) : QVariant();
}

} // namespace

namespace NumberEditing {

QLineEdit *createNumberEditor(QWidget *parent, int decimals, std::optional<double> top)
{
    auto *lineEdit = new QLineEdit(parent);
    auto *validator = new QDoubleValidator(lineEdit);
    // Typed text is parsed in the editor's locale; the validator must agree.
    validator->setLocale(editorLocale(lineEdit));
    // Negative numbers are refused; top, when given, caps the value.
    validator->setBottom(0.0);
    validator->setDecimals(decimals);
    if (top)
        validator->setTop(*top);
    lineEdit->setValidator(validator);
    return lineEdit;
}

QLocale editorLocale(const QWidget *editor)
{
    QLocale locale = editor ? editor->locale() : QLocale();
    // Numbers written with this locale carry no thousands separators.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

double parseEditorText(const QLineEdit *editor)
{
    bool ok = false;
    const double value = editorLocale(editor).toDouble(editor->text(), &ok);
    // Empty or unparsable text reads as 0.
    return ok ? value : 0.0;
}

void markEditorStart(QWidget *editor)
{
    if (editor)
        editor->setProperty(START_VALUE_PROPERTY, editorValue(editor));
}

bool editorUnchanged(const QWidget *editor)
{
    if (!editor)
        return false;
    const QVariant start = editor->property(START_VALUE_PROPERTY);
    // An editor that was never marked counts as changed, so its value is always written.
    return start.isValid() && editorValue(editor) == start;
}

} // namespace NumberEditing
