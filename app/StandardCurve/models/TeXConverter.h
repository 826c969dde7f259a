#pragma once

#include <QList>
#include <QString>

// Writes the equation of a fitted straight-line, 4PL or 5PL curve as a TeX
// display formula with its numbers filled in. Each number keeps its integer
// digits and gets `precision` significant digits more. A small value class;
// the standard curve holds one.
class TeXConverter
{
public:
    TeXConverter();

    void setPrecision(int precision);
    // Significant digits for the value: its integer digits plus the precision.
    int calculatePrecision(double value) const;
    // Locale-independent general format, no trailing zeros.
    QString qrealToString(double value) const;

    // y = a x + b
    QString toTexLinear(double a, double b) const;
    // y = b + (a - b) / (1 + (d / x)^c)
    QString toTex4PL(double a, double b, double c, double d) const;
    // y = b + (a - b) / (1 + (d / x)^c)^e
    QString toTex5PL(double a, double b, double c, double d, double e) const;
    // A spline has no closed form to show: always "N/A".
    QString toTexCubic(const QList<double> &kx, const QList<double> &ky, const QList<double> &kyp) const;

private:
    int m_precision;
};
