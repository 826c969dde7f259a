#include "NumberEditing.h"

#include <QDoubleValidator>
#include <QLineEdit>

namespace NumberEditing {

QLineEdit *createNumberEditor(QWidget *parent, int decimals, std::optional<double> top)
{
    auto *lineEdit = new QLineEdit(parent);
    auto *validator = new QDoubleValidator(lineEdit);
    // Typed text is parsed in the editor's locale; the validator must agree.
    validator->setLocale(editorLocale(lineEdit));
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
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

double parseEditorText(const QLineEdit *editor)
{
    bool ok = false;
    const double value = editorLocale(editor).toDouble(editor->text(), &ok);
    return ok ? value : 0.0;
}

} // namespace NumberEditing
