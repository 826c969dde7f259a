/*
 * Maps the eight fit numbers to their texts and back, and picks the weighting text for a fit. Both
 * directions share one switch. Text lookup scans the numbers 0 to 7 and takes the first number
 * whose text matches, so the switch and OPTION_COUNT must cover the same numbers. The picker list
 * is a fixed subset in its own order, and its texts come from the same switch.
 */
#include "CCurveFit.h"

#include <QDebug>

const QString CCurveFit::NORMAL_WEIGHT = QStringLiteral("1/y^2");
const QString CCurveFit::ROBUST_WEIGHT = QStringLiteral("1/median");

namespace {

// curveFitStringToEnum scans only 0 to OPTION_COUNT - 1, so a new option numbered past 7 is never
// found by its text unless this count grows with it.
constexpr int OPTION_COUNT = 8;

QString optionText(int option)
{
    switch (option) {
    case CCurveFit::FourPL:
        return QStringLiteral("4PL");
    case CCurveFit::FivePL:
        return QStringLiteral("5PL");
    case CCurveFit::TwoComponent4PL:
        return QStringLiteral("2C 4PL");
    case CCurveFit::TwoComponent5PL:
        return QStringLiteral("2C 5PL");
    case CCurveFit::Robust5PL:
        return QStringLiteral("Robust 5PL");
    case CCurveFit::Robust4PL:
        return QStringLiteral("Robust 4PL");
    case CCurveFit::Linear:
        return QStringLiteral("Linear");
    case CCurveFit::CubicSpline:
        return QStringLiteral("Cubic Spline");
    default:
        return QString();
    }
}

} // namespace

CCurveFit::CCurveFit() = default;

QString CCurveFit::curveFitEnumToString(const FitOption &fit)
{
    const QString text = optionText(fit);
    // Only the default branch returns a null QString, and every known text is non-null, so isNull
    // singles out unknown numbers. For example, 9 gives null, then a warning, then "4PL".
    if (text.isNull()) {
        qWarning().noquote().nospace() << QStringLiteral("Unknown fit option: %1").arg(int(fit));
        return optionText(FourPL);
    }
    return text;
}

QString CCurveFit::weightingForFit(const FitOption &fit)
{
    return (fit == Robust5PL || fit == Robust4PL) ? ROBUST_WEIGHT : NORMAL_WEIGHT;
}

CCurveFit::FitOption CCurveFit::curveFitStringToEnum(const QString &text)
{
    for (int option = 0; option < OPTION_COUNT; ++option) {
        if (optionText(option) == text)
            return FitOption(option);
    }
    qWarning().noquote().nospace() << QStringLiteral("Unknown fit string: ") + text;
    return TwoComponent4PL;
}

QList<CCurveFit::FitOption> CCurveFit::optionsAsList()
{
    return {FourPL, FivePL, Robust4PL, Robust5PL, Linear, CubicSpline};
}

QStringList CCurveFit::optionsAsStringList()
{
    QStringList texts;
    for (FitOption option : optionsAsList())
        texts.append(optionText(option));
    return texts;
}
