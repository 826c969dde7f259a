#include "CAnalytes.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CWellLocation.h"
#include "QQuadrantFileWriter.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QTest>
#include <QUrl>

using TestSupport::TestEnvironment;

namespace {

const QUrl FOLDER = QUrl::fromLocalFile(QStringLiteral("/data/out/"));

// A response that tells its well apart (row and column of the whole plate)
// and is not a whole number, so the six decimals show.
double responseOf(int row, int column)
{
    return row * 100 + column + 0.125;
}

// The grid the writer must produce for a quadrant of a 384-well plate (or
// the whole 96-well plate for quadrant 0), worked out from the interleaving:
// quadrant 1 holds the even rows and even columns, 2 even rows and odd
// columns, 3 odd rows and even columns, 4 odd rows and odd columns.
QByteArray expectedGrid(int quadrant, const QString &separator)
{
    const int rowOffset = (quadrant == 3 || quadrant == 4) ? 1 : 0;
    const int columnOffset = (quadrant == 2 || quadrant == 4) ? 1 : 0;
    const int step = quadrant == 0 ? 1 : 2;
    QByteArray grid;
    for (int r = 0; r < 8; ++r) {
        QStringList values;
        for (int c = 0; c < 12; ++c)
            values.append(QString::asprintf("%.6f", responseOf(step * r + rowOffset, step * c + columnOffset)));
        grid += values.join(separator).toUtf8() + '\n';
    }
    return grid;
}

QUrl inFolder(const QString &name)
{
    return QUrl::fromLocalFile(QStringLiteral("/data/out/") + name);
}

} // namespace

// The per-quadrant response grids: content, names, locale, where files land,
// and failing saves.
class tst_QuadrantWriter : public QObject
{
    Q_OBJECT

private:
    // A test with analytes 1 and 2 and plates of the given sizes and names;
    // every well of analyte 1 has responseOf(row, column), analyte 2 a
    // different value, so a grid of the wrong analyte shows. Well A1 of
    // each plate lacks analyte 1 when told.
    QSharedPointer<CTest> makeTest(const QList<QPair<QString, CPlateData::PlateSize>> &plates,
                                   bool a1WithoutResponse = false)
    {
        QSharedPointer<CTest> test = m_environment->makeTest();
        const int first = test->analyteList()->add(QStringLiteral("IL-6"));
        const int second = test->analyteList()->add(QStringLiteral("TNF"));
        Q_ASSERT(first == 1 && second == 2);
        for (const auto &[name, size] : plates) {
            const int id = test->plateList()->add(name);
            CPlateData *plate = test->plateList()->plate(id);
            plate->changePlateSize(size);
            for (const CWellLocation &location : plate->locations()) {
                if (!a1WithoutResponse || location != CWellLocation(0, 0))
                    plate->setResponse(location, responseOf(location.row(), location.col()), first);
                plate->setResponse(location, -1.0, second);
            }
        }
        return test;
    }

    std::unique_ptr<TestEnvironment> m_environment;

private slots:
    void init()
    {
        m_environment = std::make_unique<TestEnvironment>();
        QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
    }
    void cleanup() { m_environment.reset(); }

    // One 384-well plate "P1", prefix "run", extension "txt", comma: four
    // files of 8 lines of 12 values with 6 decimals, each saved once.
    void workedExample()
    {
        const auto test = makeTest({{QStringLiteral("P1"), CPlateData::Plate384}});
        const auto policy = m_environment->policy();
        QQuadrantFileWriter writer(test, policy, QStringLiteral("txt"), QStringLiteral(","), QLocale::c(), nullptr);

        QVERIFY(writer.writeAll(FOLDER, QStringLiteral("run")));
        QCOMPARE(policy->saveCalls(), 4);
        for (int quadrant = 1; quadrant <= 4; ++quadrant) {
            const QUrl url = inFolder(QStringLiteral("run_P1_Q%1.txt").arg(quadrant));
            QVERIFY2(policy->hasFile(url), qPrintable(url.toString()));
            const QByteArray bytes = policy->file(url);
            QCOMPARE(bytes, expectedGrid(quadrant, QStringLiteral(",")));
            QCOMPARE(bytes.count('\n'), 8);
            QVERIFY(!bytes.contains('\r'));
        }
    }

    // A 96-well plate is written whole, row by row, as Q1 only, next to a
    // 384-well plate's four files; each file exactly once.
    void plate96OnlyAsFirstQuadrant()
    {
        const auto test = makeTest({{QStringLiteral("Small"), CPlateData::Plate96},
                                    {QStringLiteral("Big"), CPlateData::Plate384}});
        const auto policy = m_environment->policy();
        QQuadrantFileWriter writer(test, policy, QStringLiteral("csv"), QStringLiteral(";"), QLocale::c(), nullptr);

        QVERIFY(writer.writeAll(FOLDER, QStringLiteral("x")));
        QCOMPARE(policy->saveCalls(), 5);
        QCOMPARE(policy->file(inFolder(QStringLiteral("x_Small_Q1.csv"))), expectedGrid(0, QStringLiteral(";")));
        for (int quadrant = 2; quadrant <= 4; ++quadrant)
            QVERIFY(!policy->hasFile(inFolder(QStringLiteral("x_Small_Q%1.csv").arg(quadrant))));
        for (int quadrant = 1; quadrant <= 4; ++quadrant)
            QCOMPARE(policy->file(inFolder(QStringLiteral("x_Big_Q%1.csv").arg(quadrant))),
                     expectedGrid(quadrant, QStringLiteral(";")));

        // One quadrant alone: only the 384-well plate has a third quadrant.
        QVERIFY(writer.writeQuad(FOLDER, QStringLiteral("y"), CWellLocation::Quad3, QQuadrantFileWriter::Primary));
        QCOMPARE(policy->saveCalls(), 6);
        QVERIFY(policy->hasFile(inFolder(QStringLiteral("y_Big_Q3.csv"))));
    }

    // Numbers follow the writer's locale, without a thousands separator (one
    // that equals the field separator would split a value in two); the
    // separator is used as given, even when it is the decimal comma itself.
    // A well without a response for analyte 1 is written as zero.
    void localeAndMissingResponse_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QByteArray>("firstLineStart");
        QTest::addColumn<bool>("fieldsSplitCleanly");

        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("german-semicolon")
            << german << QStringLiteral(";") << QByteArray("0,000000;1,125000;1523,125000;1234567,500000;4,125000;")
            << true;
        QTest::newRow("german-dot-separator")
            << german << QStringLiteral(".") << QByteArray("0,000000.1,125000.1523,125000.1234567,500000.4,125000.")
            << true;
        QTest::newRow("german-comma-equals-decimal")
            << german << QStringLiteral(",") << QByteArray("0,000000,1,125000,1523,125000,1234567,500000,4,125000,")
            << false;
        QTest::newRow("english-comma")
            << english << QStringLiteral(",") << QByteArray("0.000000,1.125000,1523.125000,1234567.500000,4.125000,")
            << true;
    }
    void localeAndMissingResponse()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, separator);
        QFETCH(QByteArray, firstLineStart);
        QFETCH(bool, fieldsSplitCleanly);

        const auto test = makeTest({{QStringLiteral("P"), CPlateData::Plate96}}, true);
        CPlates *plates = test->plateList();
        const int plate = plates->idAt(0);
        plates->setResponse(plate, CWellLocation(0, 2), 1523.125, 1);
        plates->setResponse(plate, CWellLocation(0, 3), 1234567.5, 1);
        plates->setResponse(plate, CWellLocation(7, 11), 98765.25, 1);
        const CWellData a1 = plates->at(0)->wellAt(CWellLocation(0, 0));
        QVERIFY(!a1.analytesToChange(-1).contains(1));
        QVERIFY(a1.analytesToChange(-1).contains(2));
        // The locales as given group thousands: the writer must not.
        QVERIFY(locale.toString(1523.125, 'f', 6).size() > QByteArray("1523.125000").size());

        const auto policy = m_environment->policy();
        QQuadrantFileWriter writer(test, policy, QStringLiteral("txt"), separator, locale, nullptr);
        QVERIFY(writer.writeQuad(FOLDER, QStringLiteral("q"), CWellLocation::Quad1, QQuadrantFileWriter::Primary));
        const QByteArray bytes = policy->file(inFolder(QStringLiteral("q_P_Q1.txt")));
        QVERIFY2(bytes.startsWith(firstLineStart), bytes.left(80).constData());
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.size(), 9);
        QVERIFY(lines.last().isEmpty());
        const QByteArray last = locale.decimalPoint() == QLatin1String(",") ? "98765,250000" : "98765.250000";
        QVERIFY2(lines.at(7).endsWith(separator.toUtf8() + last), lines.at(7).constData());
        if (fieldsSplitCleanly) {
            for (int r = 0; r < 8; ++r)
                QCOMPARE(lines.at(r).split(separator.at(0).toLatin1()).size(), 12);
        }
    }

    // A plate's name never steers a file out of the folder, and a folder URL
    // without the closing "/" still names the folder.
    void filesStayInFolder_data()
    {
        QTest::addColumn<QUrl>("folder");
        QTest::addColumn<QString>("plateName");
        QTest::addColumn<QUrl>("expected");

        QTest::newRow("parent-in-name") << FOLDER << QStringLiteral("../x") << inFolder(QStringLiteral("r_.._x_Q1.txt"));
        QTest::newRow("slash-in-name") << FOLDER << QStringLiteral("a/b") << inFolder(QStringLiteral("r_a_b_Q1.txt"));
        QTest::newRow("backslash-in-name")
            << FOLDER << QStringLiteral("..\\..\\y") << inFolder(QStringLiteral("r_.._.._y_Q1.txt"));
        QTest::newRow("folder-without-slash")
            << QUrl::fromLocalFile(QStringLiteral("/data/out")) << QStringLiteral("P") << inFolder(QStringLiteral("r_P_Q1.txt"));
    }
    void filesStayInFolder()
    {
        QFETCH(QUrl, folder);
        QFETCH(QString, plateName);
        QFETCH(QUrl, expected);

        const auto test = makeTest({{QStringLiteral("P"), CPlateData::Plate96}});
        QVERIFY(test->plateList()->rename(test->plateList()->idAt(0), plateName, true));
        QCOMPARE(test->plateList()->at(0)->name(), plateName);
        const auto policy = m_environment->policy();
        QQuadrantFileWriter writer(test, policy, QStringLiteral("txt"), QStringLiteral(","), QLocale::c(), nullptr);

        QVERIFY(writer.writeAll(folder, QStringLiteral("r")));
        QCOMPARE(policy->saveCalls(), 1);
        QVERIFY2(policy->hasFile(expected), qPrintable(expected.toString()));
        QCOMPARE(expected.adjusted(QUrl::RemoveFilename), FOLDER);
    }

    // A policy that cannot save: false, a warning naming each file, and
    // every plate still tried.
    void failedSavesReported()
    {
        const auto test = makeTest({{QStringLiteral("A"), CPlateData::Plate96},
                                    {QStringLiteral("B"), CPlateData::Plate384}});
        const auto policy = m_environment->policy();
        policy->setSaveFails(true);
        QQuadrantFileWriter writer(test, policy, QStringLiteral("txt"), QStringLiteral(","), QLocale::c(), nullptr);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("q_A_Q1\\.txt")));
        for (int quadrant = 1; quadrant <= 4; ++quadrant)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("q_B_Q%1\\.txt").arg(quadrant)));
        QVERIFY(!writer.writeAll(FOLDER, QStringLiteral("q")));
        QCOMPARE(policy->saveCalls(), 5);

        // Through the meta-object system, as a caller without the header would.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("q_A_Q1\\.txt")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("q_B_Q1\\.txt")));
        bool ok = true;
        QVERIFY(QMetaObject::invokeMethod(&writer, "writeQuad", Q_RETURN_ARG(bool, ok), Q_ARG(QUrl, FOLDER),
                                          Q_ARG(QString, QStringLiteral("q")),
                                          Q_ARG(CWellLocation::LocationType, CWellLocation::Quad1),
                                          Q_ARG(QQuadrantFileWriter::Output, QQuadrantFileWriter::Secondary)));
        QVERIFY(!ok);
        QCOMPARE(policy->saveCalls(), 7);
    }
};

QUORIN_TEST_SUITE(tst_QuadrantWriter)

#include "tst_quadrantwriter.moc"
