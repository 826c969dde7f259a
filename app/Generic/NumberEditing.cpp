#include "NumberEditing.h"

#include <QDoubleValidator>
#include <QLineEdit>
#include <QRegularExpression>

#include <cmath>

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

std::optional<double> readNumber(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    bool ok = false;
    double value = locale.toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value) || value < 0.0)
        return std::nullopt;
    return value;
}

QString trimFixedPoint(QString text, const QLocale &locale)
{
    static const QRegularExpression trailingZeros(QStringLiteral("0+$"));
    text.remove(trailingZeros);
    // The point is escaped: in most locales it is a pattern character.
    text.remove(QRegularExpression(QRegularExpression::escape(locale.decimalPoint()) + QLatin1Char('$')));
    return text;
}

} // namespace NumberEditing
