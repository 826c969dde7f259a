/*
 * Turns fitted curve parameters into TeX display formulas, formatting each number with
 * QString::number in general format. The number of significant digits per value is its count of
 * integer digits plus the converter's precision, which starts at 2.
 */
#include "TeXConverter.h"

#include <cmath>

namespace {

// Digits before the decimal point of a value of at least 1; 0 below that.
// Infinity and NaN count none: dividing infinity by 10 never ends.
int integerDigits(double value)
{
    if (!std::isfinite(value))
        return 0;
    int digits = 0;
    // Example: 123.4 gives 12.34, 1.234 and 0.1234, so 3 digits; 0.5 skips the loop and gives 0. A
    // negative value fails the test at once and also gives 0.
    while (value >= 1) {
        value /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

TeXConverter::TeXConverter()
    : m_precision(2)
{
}

void TeXConverter::setPrecision(int precision)
{
    m_precision = precision;
}

int TeXConverter::calculatePrecision(double value) const
{
    // Example with precision 2: 123.456 needs 3 + 2 = 5 digits and prints as "123.46"; 0.0456
    // needs 0 + 2 and prints as "0.046".
    return integerDigits(value) + m_precision;
}

QString TeXConverter::qrealToString(double value) const
{
    return QString::number(value, 'g', calculatePrecision(value));
}

QString TeXConverter::toTexLinear(double a, double b) const
{
    // The plus is written as it stands, so a negative b prints as "x+-…".
    return QStringLiteral("$$y = {") + qrealToString(a) + QStringLiteral("x+") + qrealToString(b)
        + QStringLiteral("}$$");
}

QString TeXConverter::toTex4PL(double a, double b, double c, double d) const
{
    // Formatted once because the bottom value appears twice in the formula.
    const QString bottom = qrealToString(b);
    return QStringLiteral("$$y = {") + bottom + QStringLiteral(" + }{") + qrealToString(a) + QStringLiteral(" - ")
        + bottom + QStringLiteral(" \\over 1 + ({") + qrealToString(d) + QStringLiteral(" \\over x})^{")
        + qrealToString(c) + QStringLiteral("}}$$");
}

QString TeXConverter::toTex5PL(double a, double b, double c, double d, double e) const
{
    const QString bottom = qrealToString(b);
    return QStringLiteral("$$y = {") + bottom + QStringLiteral(" + }{") + qrealToString(a) + QStringLiteral(" - ")
        + bottom + QStringLiteral(" \\over {({1 + ({") + qrealToString(d) + QStringLiteral(" \\over x})^{")
        + qrealToString(c) + QStringLiteral("}}})^{") + qrealToString(e) + QStringLiteral("}}$$");
}

QString TeXConverter::toTexCubic(const QList<double> &kx, const QList<double> &ky, const QList<double> &kyp) const
{
    Q_UNUSED(kx);
    Q_UNUSED(ky);
    Q_UNUSED(kyp);
    return QStringLiteral("N/A");
}
