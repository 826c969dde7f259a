/*
 * Keeps one formula string, initially a y = mx display formula; setText signals every time, and
 * writeText drops equal text.
 */
#include "Equation.h"

Equation::Equation(QObject *parent)
    : QObject(parent)
    , m_text(QStringLiteral("$$y = {mx}$$"))
{
}

QString Equation::text() const
{
    return m_text;
}

void Equation::setText(const QString &text)
{
    m_text = text;
    emit textChanged(m_text);
}

void Equation::writeText(const QString &text)
{
    if (text == m_text)
        return;
    setText(text);
}
