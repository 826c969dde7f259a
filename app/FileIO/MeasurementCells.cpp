/*
 * Reads a measurement cell, either as text or from a spreadsheet sheet, into a finite double or
 * MeasuredValue::absent(), and builds the warning line and A1-style name used to report an absent
 * one. fromSheet sends string cells through fromText, so both paths follow one rule.
 * ImportWarnings keeps those lines up to MAX_LINES and after that only counts them.
 */
#include "MeasurementCells.h"

#include "MeasuredValue.h"
#include "OutsideText.h"
#include "XlBook.h"

#include <cmath>

namespace MeasurementCells {

double fromText(const QString &text, bool *isNumber)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // "nan" and "inf" read as numbers, but no instrument measures them.
    *isNumber = ok && std::isfinite(value);
    return *isNumber ? value : MeasuredValue::absent();
}

double fromSheet(const xl::Sheet &sheet, int row, int col, bool *isNumber, QString *shown)
{
    // Cleared first so that a finite number cell, and an empty or blank cell, leave shown empty.
    shown->clear();
    switch (sheet.cellType(row, col)) {
    case xl::CELLTYPE_NUMBER: {
        const double value = sheet.readNum(row, col);
        *isNumber = std::isfinite(value);
        if (*isNumber)
            return value;
        *shown = QString::number(value);
        return MeasuredValue::absent();
    }
    case xl::CELLTYPE_STRING:
        *shown = sheet.readStr(row, col);
        return fromText(*shown, isNumber);
    case xl::CELLTYPE_ERROR:
        *shown = sheet.readStr(row, col);
        break;
    case xl::CELLTYPE_BOOLEAN:
        *shown = sheet.readNum(row, col) != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        break;
    case xl::CELLTYPE_EMPTY:
    case xl::CELLTYPE_BLANK:
        break;
    }
    *isNumber = false;
    return MeasuredValue::absent();
}

QString notANumber(const QString &where, const QString &analyte, const QString &text)
{
    const QString place = analyte.isEmpty() ? where : where + QStringLiteral(", ") + OutsideText::quoted(analyte);
    if (text.trimmed().isEmpty())
        return place + QStringLiteral(": the cell is empty; no value kept");
    return place + QStringLiteral(": \"%1\" is not a number; no value kept").arg(OutsideText::quoted(text));
}

QString cellName(int row, int col)
{
    QString letters;
    // Bijective base 26 with no zero digit. Column 27 gives n=28: (28-1)%26=1 is 'B', then
    // n=27/26=1 is 'A', so the name is "AB". Column 25 gives n=26, which is "Z".
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters + QString::number(row + 1);
}

} // namespace MeasurementCells

void ImportWarnings::add(const QString &line)
{
    // Past MAX_LINES the line itself is dropped and only counted.
    if (m_lines.size() < MAX_LINES)
        m_lines.append(line);
    else
        ++m_leftOut;
}

void ImportWarnings::clear()
{
    m_lines.clear();
    m_leftOut = 0;
}

QStringList ImportWarnings::lines() const
{
    if (m_leftOut == 0)
        return m_lines;
    // The count line is added only to the returned copy; m_lines itself stays capped.
    return m_lines + QStringList{QStringLiteral("%1 further problems of the same kind are not listed").arg(m_leftOut)};
}
