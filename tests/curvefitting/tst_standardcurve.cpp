#include "Equation.h"
#include "TeXConverter.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

class tst_StandardCurve : public QObject
{
    Q_OBJECT

private slots:
    void texNumbers_data();
    void texNumbers();
    void texFormulas_data();
    void texFormulas();
    void equationSignals();
};

void tst_StandardCurve::texNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("three-integer-digits") << 123.456 << 2 << 5 << QStringLiteral("123.46");
    QTest::newRow("below-one") << 0.012345 << 2 << 2 << QStringLiteral("0.012");
    QTest::newRow("whole-number-keeps-digits") << 1234567.0 << 2 << 9 << QStringLiteral("1234567");
    QTest::newRow("negative-counts-no-digits") << -45.678 << 2 << 2 << QStringLiteral("-46");
    QTest::newRow("tiny-switches-to-exponent") << 0.00001234 << 2 << 2 << QStringLiteral("1.2e-05");
    QTest::newRow("exactly-one") << 1.0 << 2 << 3 << QStringLiteral("1");
    QTest::newRow("exactly-ten") << 10.0 << 2 << 4 << QStringLiteral("10");
    QTest::newRow("zero") << 0.0 << 2 << 2 << QStringLiteral("0");
    QTest::newRow("precision-four") << 3.14159265 << 4 << 5 << QStringLiteral("3.1416");
    QTest::newRow("plus-infinity") << inf << 2 << 2 << QStringLiteral("inf");
    QTest::newRow("minus-infinity") << -inf << 2 << 2 << QStringLiteral("-inf");
    QTest::newRow("not-a-number") << std::numeric_limits<double>::quiet_NaN() << 2 << 2 << QStringLiteral("nan");
}

void tst_StandardCurve::texNumbers()
{
    QFETCH(double, value);
    QFETCH(int, precision);
    QFETCH(int, digits);
    QFETCH(QString, text);

    TeXConverter converter;
    converter.setPrecision(precision);
    QCOMPARE(converter.calculatePrecision(value), digits);
    QCOMPARE(converter.qrealToString(value), text);
}

void tst_StandardCurve::texFormulas_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QList<double>>("args");
    QTest::addColumn<QString>("text");

    QTest::newRow("linear-negative-intercept")
        << QStringLiteral("linear") << QList<double>{2.5, -1.37} << QStringLiteral("$$y = {2.5x+-1.4}$$");
    QTest::newRow("4pl") << QStringLiteral("4pl") << QList<double>{1000, 0.5, 1.2, 350}
                         << QStringLiteral("$$y = {0.5 + }{1000 - 0.5 \\over 1 + ({350 \\over x})^{1.2}}$$");
    QTest::newRow("5pl")
        << QStringLiteral("5pl") << QList<double>{25000, 1.5, 1.2345678, 300, 0.75}
        << QStringLiteral("$$y = {1.5 + }{25000 - 1.5 \\over {({1 + ({300 \\over x})^{1.23}}})^{0.75}}$$");
    QTest::newRow("4pl-infinite-top")
        << QStringLiteral("4pl") << QList<double>{std::numeric_limits<double>::infinity(), 0.5, 1.2, 350}
        << QStringLiteral("$$y = {0.5 + }{inf - 0.5 \\over 1 + ({350 \\over x})^{1.2}}$$");
    QTest::newRow("cubic-whatever-given") << QStringLiteral("cubic") << QList<double>{1, 2, 3} << QStringLiteral("N/A");
    QTest::newRow("cubic-empty") << QStringLiteral("cubic") << QList<double>{} << QStringLiteral("N/A");
}

void tst_StandardCurve::texFormulas()
{
    QFETCH(QString, form);
    QFETCH(QList<double>, args);
    QFETCH(QString, text);

    const TeXConverter converter;
    QString actual;
    if (form == QLatin1String("linear"))
        actual = converter.toTexLinear(args.at(0), args.at(1));
    else if (form == QLatin1String("4pl"))
        actual = converter.toTex4PL(args.at(0), args.at(1), args.at(2), args.at(3));
    else if (form == QLatin1String("5pl"))
        actual = converter.toTex5PL(args.at(0), args.at(1), args.at(2), args.at(3), args.at(4));
    else
        actual = converter.toTexCubic(args, args, args);
    QCOMPARE(actual, text);
}

void tst_StandardCurve::equationSignals()
{
    Equation equation;
    QCOMPARE(equation.text(), QStringLiteral("$$y = {mx}$$"));
    QSignalSpy spy(&equation, &Equation::textChanged);

    equation.setText(equation.text());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toString(), QStringLiteral("$$y = {mx}$$"));

    QVERIFY(equation.setProperty("text", QStringLiteral("$$y = {mx}$$")));
    QCOMPARE(spy.count(), 0);

    QVERIFY(equation.setProperty("text", QStringLiteral("$$y = {2x+1}$$")));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toString(), QStringLiteral("$$y = {2x+1}$$"));
    QCOMPARE(equation.property("text").toString(), QStringLiteral("$$y = {2x+1}$$"));

    equation.setText(QStringLiteral("$$y = {2x+1}$$"));
    QCOMPARE(spy.count(), 1);
}

QTEST_GUILESS_MAIN(tst_StandardCurve)
#include "tst_standardcurve.moc"
