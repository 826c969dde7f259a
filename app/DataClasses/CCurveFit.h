#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// The curve models a user can choose for a standard curve, with their texts.
// The numbers are what the test files store, so they never change; the order
// offered to users differs from the number order.
class CCurveFit
{
public:
    enum FitOption : qint32 {
        FourPL = 0,
        FivePL = 1,
        TwoComponent4PL = 2,
        TwoComponent5PL = 3,
        Robust5PL = 4,
        Robust4PL = 5,
        Linear = 6,
        CubicSpline = 7
    };

    static const QString NORMAL_WEIGHT;
    static const QString ROBUST_WEIGHT;

    CCurveFit();

    // A number outside the eight options (only a damaged file holds one)
    // reads as "4PL", with a warning.
    static QString curveFitEnumToString(const FitOption &fit);
    static QString weightingForFit(const FitOption &fit);
    // Exact, case-sensitive match; an unknown text yields 2C 4PL with a warning.
    static FitOption curveFitStringToEnum(const QString &text);
    // What fit pickers offer: 4PL, 5PL, Robust 4PL, Robust 5PL, Linear, Cubic Spline.
    static QList<FitOption> optionsAsList();
    static QStringList optionsAsStringList();
};

Q_DECLARE_METATYPE(CCurveFit::FitOption)
