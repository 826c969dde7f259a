#include "XlBook.h"
#include "XlWorkbook.h"
#include "testsupport.h"
#include "XlsxReadBack.h"
#include "ZipPackage.h"
#include "BuildPaths.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cmath>
#include <memory>

#include <signal.h>
#include <unistd.h>

namespace {

const QString DATA = TestSupport::testDataPath(QStringLiteral("/xl/"));

struct BookDeleter
{
    void operator()(xl::Book *book) const
    {
        if (book)
            book->release();
    }
};
using BookPtr = std::unique_ptr<xl::Book, BookDeleter>;

BookPtr newBook(bool xlsx)
{
    return BookPtr(xlsx ? xlCreateXMLBookW() : xlCreateBookW());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QJsonObject expectedCells()
{
    return TestSupport::loadJsonFixture(DATA + QStringLiteral("expected.json"));
}

QByteArray pngAtDpi(int width, int height, double dpi)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Kilobytes of the status line of this process ("VmHWM", "VmRSS").
qint64 statusKb(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts the peak resident size afresh from the current one.
bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Process ids of this process's children whose command name is the given
// one (as /proc shows it, cut to 15 characters).
QList<pid_t> childrenNamed(const QByteArray &name)
{
    QList<pid_t> children;
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, the last
        // parenthesis ends it.
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(entry));
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self && stat.mid(open + 1, close - open - 1) == name.left(15))
            children.append(pid_t(pid));
    }
    return children;
}

// The CPU time a running process has spent so far, in milliseconds; -1 once
// it is gone.
qint64 processCpuMs(pid_t pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    // After the name: state, then utime and stime as the 12th and 13th.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / (ticks > 0 ? ticks : 100);
}

// The CPU time of this process and of its children that ended, in
// microseconds: a busy machine does not stretch it.
qint64 cpuWithHelpersUs()
{
    return TestSupport::processCpuUs() + TestSupport::childrenCpuUs();
}

} // namespace

class tst_Xl : public QObject
{
    Q_OBJECT

private slots:
    void readsFixtures_data();
    void readsFixtures();
    void readsXlsAsXlrdDoes_data();
    void readsXlsAsXlrdDoes();
    void dateUnpack_data();
    void dateUnpack();
    void refusesHostileInput_data();
    void refusesHostileInput();
    void writesAndReadsBack();
    void openpyxlReadsOurWorkbook();
    void picturesKeepTheirPixelSize_data();
    void picturesKeepTheirPixelSize();
    void refusesSheetNames_data();
    void refusesSheetNames();
    void failedSavesSayWhy();
    void longTextsAreCut();
    void helperIsFound();
    void helperFailuresAreReadErrors_data();
    void helperFailuresAreReadErrors();
    void helperRunsUnderLimits();
    void cancelKillsHelper();
    void cancelKillsBusyHelper();
    void sheetCellLimit_data();
    void sheetCellLimit();
    void readsOrdinaryCellsToSheetCapacity_data();
    void readsOrdinaryCellsToSheetCapacity();
    void refusesDeepNesting_data();
    void refusesDeepNesting();
    void readsTextOfNestedElements();
    void measuresUtf16PartsByCharacter();
    void refusesOverBoundShapes_data();
    void refusesOverBoundShapes();
    void hostileXlsStaysInHelper_data();
    void hostileXlsStaysInHelper();

private:
    // A shell script standing in for the helper program, in its own folder.
    QString fakeHelper(const QTemporaryDir &dir, const QByteArray &body) const;
};

QString tst_Xl::fakeHelper(const QTemporaryDir &dir, const QByteArray &body) const
{
    const QString path = dir.filePath(QStringLiteral("fake-helper"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body + "\n") < 0)
        return QString();
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void tst_Xl::readsFixtures_data()
{
    QTest::addColumn<QString>("file");
    const QJsonObject all = expectedCells();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

void tst_Xl::readsFixtures()
{
    QFETCH(QString, file);
    const QJsonObject expected = expectedCells().value(file).toObject();
    const bool xlsx = expected.value(QStringLiteral("format")).toString() == QStringLiteral("xlsx");
    const QByteArray bytes = readFile(DATA + file);
    QVERIFY(!bytes.isEmpty());

    BookPtr book = newBook(xlsx);
    QVERIFY2(book->loadRaw(bytes.constData(), unsigned(bytes.size()), -1, -1, -1), qPrintable(book->errorMessage()));
    const QJsonArray sheets = expected.value(QStringLiteral("sheets")).toArray();
    QCOMPARE(book->sheetCount(), sheets.size());
    QVERIFY(!book->getSheet(-1));
    QVERIFY(!book->getSheet(book->sheetCount()));
    for (int s = 0; s < sheets.size(); ++s) {
        const QJsonObject want = sheets.at(s).toObject();
        xl::Sheet *sheet = book->getSheet(s);
        QVERIFY(sheet);
        QCOMPARE(sheet->name(), want.value(QStringLiteral("name")).toString());
        QCOMPARE(sheet->firstRow(), want.value(QStringLiteral("firstRow")).toInt());
        QCOMPARE(sheet->lastRow(), want.value(QStringLiteral("lastRow")).toInt());
        QCOMPARE(sheet->lastCol(), want.value(QStringLiteral("lastCol")).toInt());

        QSet<QPair<int, int>> listed;
        for (const QJsonValue &value : want.value(QStringLiteral("cells")).toArray()) {
            const QJsonObject cell = value.toObject();
            const int row = cell.value(QStringLiteral("row")).toInt();
            const int col = cell.value(QStringLiteral("col")).toInt();
            const QString type = cell.value(QStringLiteral("type")).toString();
            listed.insert({row, col});
            const QByteArray where = QStringLiteral("%1 (%2, %3)").arg(sheet->name()).arg(row).arg(col).toUtf8();
            // What the cell holds, as the importers tell a number from a
            // marker. The binary format's reader gives a boolean as the
            // number it stores.
            const xl::CellType kind = type == QStringLiteral("text")     ? xl::CELLTYPE_STRING
                                      : type == QStringLiteral("error")  ? xl::CELLTYPE_ERROR
                                      : type == QStringLiteral("number") ? xl::CELLTYPE_NUMBER
                                      : xlsx                             ? xl::CELLTYPE_BOOLEAN
                                                                         : xl::CELLTYPE_NUMBER;
            QVERIFY2(sheet->cellType(row, col) == kind, where.constData());
            if (type == QStringLiteral("text") || type == QStringLiteral("error")) {
                const QString text = sheet->readStr(row, col);
                QVERIFY2(!text.isNull(), where.constData());
                QCOMPARE(text, cell.value(QStringLiteral("value")).toString());
                QCOMPARE(sheet->readNum(row, col), 0.0);
            } else if (type == QStringLiteral("number")) {
                QVERIFY2(sheet->readStr(row, col).isNull(), where.constData());
                const double want = cell.value(QStringLiteral("value")).toDouble();
                QVERIFY2(std::fabs(sheet->readNum(row, col) - want) <= 1e-9 * std::fabs(want),
                         qPrintable(QStringLiteral("%1: %2 != %3").arg(QString::fromUtf8(where))
                                        .arg(sheet->readNum(row, col), 0, 'g', 17).arg(want, 0, 'g', 17)));
            } else {
                QCOMPARE(type, QStringLiteral("bool"));
                QVERIFY2(sheet->readStr(row, col).isNull(), where.constData());
                QCOMPARE(sheet->readNum(row, col), cell.value(QStringLiteral("value")).toBool() ? 1.0 : 0.0);
            }
        }
        // Every other cell around the used range is empty.
        for (int row = 0; row <= sheet->lastRow() + 1; ++row) {
            for (int col = 0; col <= sheet->lastCol() + 1; ++col) {
                if (listed.contains({row, col}))
                    continue;
                QVERIFY(sheet->readStr(row, col).isNull());
                QCOMPARE(sheet->readNum(row, col), 0.0);
                QVERIFY(sheet->cellType(row, col) == xl::CELLTYPE_EMPTY
                        || sheet->cellType(row, col) == xl::CELLTYPE_BLANK);
            }
        }
    }
}

void tst_Xl::readsXlsAsXlrdDoes_data()
{
    QTest::addColumn<QString>("path");
    // Every workbook of the test data and every seed of the .xls fuzzer but
    // the hostile ones (xlrd would build the tables they claim).
    const QDir data(TestSupport::testDataPath(QString()));
    QDirIterator files(data.absolutePath(), {QStringLiteral("*.xls")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (files.hasNext()) {
        const QString path = files.next();
        // Judged below the data folder: the checkout itself may lie in a
        // folder of that name.
        const QStringList folders = QFileInfo(data.relativeFilePath(path)).path().split(QLatin1Char('/'));
        if (!folders.contains(QStringLiteral("hostile")))
            paths.append(path);
    }
    const QDir seeds(BuildPaths::sourcePath(QStringLiteral("tests/fuzz/corpus/xls_reader")));
    for (const QString &name : seeds.entryList({QStringLiteral("*.xls")}, QDir::Files)) {
        if (!name.startsWith(QStringLiteral("hostile_")))
            paths.append(seeds.filePath(name));
    }
    paths.sort();
    QVERIFY(paths.size() >= 18);
    for (const QString &path : std::as_const(paths))
        QTest::newRow(qPrintable(QFileInfo(path).dir().dirName() + QLatin1Char('/') + QFileInfo(path).fileName()))
            << path;
}

// What the helper hands over is what an independent reader, Python's xlrd,
// finds in the same file: the sheets by name, and every number (dates as
// their serial, booleans as 0 or 1) and text at its place, nothing more.
void tst_Xl::readsXlsAsXlrdDoes()
{
    QFETCH(QString, path);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {BuildPaths::sourcePath(QStringLiteral("tests/xl/read_xls.py")), path});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonArray want = QJsonDocument::fromJson(python.readAllStandardOutput()).object()[QStringLiteral("sheets")].toArray();

    const QByteArray bytes = readFile(path);
    BookPtr book = newBook(false);
    QVERIFY2(book->loadRaw(bytes.constData(), unsigned(bytes.size())), qPrintable(book->errorMessage()));
    QCOMPARE(book->sheetCount(), want.size());
    for (int s = 0; s < want.size(); ++s) {
        const xl::Sheet *sheet = book->getSheet(s);
        QCOMPARE(sheet->name(), want.at(s)[QStringLiteral("name")].toString());
        QMap<QPair<int, int>, QVariant> expected;
        for (const QJsonValue &value : want.at(s)[QStringLiteral("cells")].toArray()) {
            const QJsonObject cell = value.toObject();
            const QPair<int, int> at{cell[QStringLiteral("row")].toInt(), cell[QStringLiteral("col")].toInt()};
            expected.insert(at, cell[QStringLiteral("type")].toString() == QStringLiteral("number")
                                    ? QVariant(cell[QStringLiteral("value")].toDouble())
                                    : QVariant(cell[QStringLiteral("value")].toString()));
        }
        QMap<QPair<int, int>, QVariant> read;
        for (int row = sheet->firstRow(); row < sheet->lastRow(); ++row) {
            for (int col = 0; col < sheet->lastCol(); ++col) {
                const xl::CellType type = sheet->cellType(row, col);
                if (type == xl::CELLTYPE_NUMBER)
                    read.insert({row, col}, sheet->readNum(row, col));
                else if (type == xl::CELLTYPE_STRING)
                    read.insert({row, col}, sheet->readStr(row, col));
            }
        }
        QCOMPARE(read.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QByteArray where =
                QStringLiteral("%1 (%2, %3)").arg(sheet->name()).arg(it.key().first).arg(it.key().second).toUtf8();
            const QVariant got = read.value(it.key());
            QVERIFY2(got.typeId() == it.value().typeId(), where.constData());
            if (it.value().typeId() == QMetaType::Double)
                QVERIFY2(qFuzzyCompare(got.toDouble(), it.value().toDouble())
                             || (got.toDouble() == 0 && it.value().toDouble() == 0),
                         qPrintable(where + ": " + QByteArray::number(got.toDouble(), 'g', 17) + " != "
                                    + QByteArray::number(it.value().toDouble(), 'g', 17)));
            else
                QVERIFY2(got.toString() == it.value().toString(), where.constData());
        }
    }
}

void tst_Xl::dateUnpack_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("serial");
    QTest::addColumn<QList<int>>("parts");

    // The 1900 system counts a 29 February 1900; serials before it are a day off.
    QTest::newRow("1900-serial-1") << "dates1900.xlsx" << 1.0 << QList<int>{1900, 1, 1, 0, 0, 0, 0};
    QTest::newRow("1900-serial-59") << "dates1900.xlsx" << 59.0 << QList<int>{1900, 2, 28, 0, 0, 0, 0};
    QTest::newRow("1900-serial-60") << "dates1900.xlsx" << 60.0 << QList<int>{1900, 2, 29, 0, 0, 0, 0};
    QTest::newRow("1900-serial-61") << "dates1900.xlsx" << 61.0 << QList<int>{1900, 3, 1, 0, 0, 0, 0};
    QTest::newRow("1900-afternoon") << "dates1900.xlsx" << 44515.659722222219 << QList<int>{2021, 11, 15, 15, 50, 0, 0};
    QTest::newRow("1900-milliseconds") << "dates1900.xlsx" << 44515.5 + 1.5 / 86400
                                       << QList<int>{2021, 11, 15, 12, 0, 1, 500};
    QTest::newRow("1904-afternoon") << "dates1904.xlsx" << 44515.659722222219 - 1462
                                    << QList<int>{2021, 11, 15, 15, 50, 0, 0};
    QTest::newRow("1904-serial-0") << "dates1904.xlsx" << 0.0 << QList<int>{1904, 1, 1, 0, 0, 0, 0};
    QTest::newRow("1904-xls") << "dates1904.xls" << 44515.659722222219 - 1462 << QList<int>{2021, 11, 15, 15, 50, 0, 0};
}

void tst_Xl::dateUnpack()
{
    QFETCH(QString, file);
    QFETCH(double, serial);
    QFETCH(QList<int>, parts);
    const QByteArray bytes = readFile(DATA + file);
    BookPtr book = newBook(file.endsWith(QStringLiteral(".xlsx")));
    QVERIFY(book->loadRaw(bytes.constData(), unsigned(bytes.size())));
    QList<int> got(7, -1);
    QVERIFY(book->dateUnpack(serial, &got[0], &got[1], &got[2], &got[3], &got[4], &got[5], &got[6]));
    QCOMPARE(got, parts);
    int year = 0;
    QVERIFY(!book->dateUnpack(-1, &year, &year, &year));
    QVERIFY(!book->dateUnpack(std::nan(""), &year, &year, &year));
}

void tst_Xl::refusesHostileInput_data()
{
    QTest::addColumn<QString>("file");
    for (const char *name : {"not_a_zip.xlsx", "empty.xlsx", "no_workbook.xlsx", "string_index.xlsx",
                             "ref_xfe1.xlsx", "ref_a1048577.xlsx", "ref_a0.xlsx", "malformed.xlsx",
                             "entities.xlsx", "bomb.xlsx", "lying_size.xlsx", "wide_rows.xlsx", "not_biff.xls",
                             "text.xls", "empty.xls"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_Xl::refusesHostileInput()
{
    QFETCH(QString, file);
    QFile source(DATA + QStringLiteral("hostile/") + file);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    BookPtr book = newBook(file.endsWith(QStringLiteral(".xlsx")));
    const qint64 cpuBefore = cpuWithHelpersUs();
    QVERIFY(!book->loadRaw(bytes.constData(), unsigned(bytes.size())));
    QVERIFY(!book->errorMessage().isEmpty());
    // Refused for its size (both inflate hundreds of times their size),
    // which the importers tell apart from no workbook.
    QCOMPARE(book->tooLarge(), file == QLatin1String("wide_rows.xlsx") || file == QLatin1String("bomb.xlsx"));
    QCOMPARE(book->sheetCount(), 0);
    // Refused before it kept four times the file and 64 MB.
    const auto *read = dynamic_cast<const xl::XlWorkbook *>(book.get());
    QVERIFY(read);
    QVERIFY2(read->keptBytes() <= 4 * bytes.size() + 64 * 1024 * 1024, QByteArray::number(read->keptBytes()));
    // A guard against a trap only, in CPU time (a busy machine does not
    // stretch it); speed is measured by the benchmarks.
    const qint64 cpuMs = (cpuWithHelpersUs() - cpuBefore) / 1000;
    QVERIFY2(cpuMs < 20000, QByteArray::number(cpuMs));
}

void tst_Xl::writesAndReadsBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    {
        BookPtr book = newBook(true);
        xl::Font *font = book->addFont();
        font->setBold(true);
        xl::Format *header = book->addFormat();
        header->setFont(font);
        xl::Format *percent = book->addFormat();
        percent->setNumFormat(book->addCustomNumFormat(QStringLiteral("0.00%")));
        QCOMPARE(book->addCustomNumFormat(QStringLiteral("0.00%")), percent->numFormat());

        xl::Sheet *first = book->addSheet(QStringLiteral("Results"));
        xl::Sheet *second = book->addSheet(QStringLiteral("Summary \u00b5"));
        QVERIFY(first && second);
        QVERIFY(first->writeStr(0, 0, QStringLiteral("Well"), header));
        QVERIFY(first->writeStr(0, 1, QStringLiteral("CV"), header));
        QVERIFY(first->writeStr(1, 0, QStringLiteral("A1")));
        QVERIFY(first->writeNum(1, 1, 0.0425, percent));
        QVERIFY(first->writeBool(2, 0, true));
        QVERIFY(first->writeBool(2, 1, false));
        QVERIFY(first->writeError(3, 0, xl::ERRORTYPE_NUM));
        QVERIFY(first->writeNum(3, 1, std::nan("")));
        QVERIFY(second->writeNum(5, 3, -1.5e-7));
        QVERIFY(book->save(path, false));
    }
    BookPtr book = newBook(true);
    const QByteArray bytes = readFile(path);
    QVERIFY2(book->loadRaw(bytes.constData(), unsigned(bytes.size())), qPrintable(book->errorMessage()));
    QCOMPARE(book->sheetCount(), 2);
    xl::Sheet *first = book->getSheet(0);
    QCOMPARE(first->name(), QStringLiteral("Results"));
    QCOMPARE(first->readStr(0, 0), QStringLiteral("Well"));
    QCOMPARE(first->readStr(1, 0), QStringLiteral("A1"));
    QCOMPARE(first->readNum(1, 1), 0.0425);
    QCOMPARE(first->readNum(2, 0), 1.0);
    QCOMPARE(first->readNum(2, 1), 0.0);
    QCOMPARE(first->readStr(3, 0), QStringLiteral("#NUM!"));
    // A spreadsheet holds no NaN: it is written as the number error.
    QCOMPARE(first->readStr(3, 1), QStringLiteral("#NUM!"));
    QCOMPARE(first->lastRow(), 4);
    QCOMPARE(first->lastCol(), 2);
    xl::Sheet *second = book->getSheet(1);
    QCOMPARE(second->name(), QStringLiteral("Summary \u00b5"));
    QCOMPARE(second->readNum(5, 3), -1.5e-7);
    QCOMPARE(second->firstRow(), 5);
}

void tst_Xl::openpyxlReadsOurWorkbook()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    {
        BookPtr book = newBook(true);
        xl::Font *font = book->addFont();
        font->setBold(true);
        xl::Format *header = book->addFormat();
        header->setFont(font);
        xl::Format *fixed = book->addFormat();
        fixed->setNumFormat(book->addCustomNumFormat(QStringLiteral("0.000")));
        xl::Sheet *sheet = book->addSheet(QStringLiteral("Plate 1"));
        book->addSheet(QStringLiteral("Zw\u00f6lf"))->writeStr(0, 0, QStringLiteral("\u00c4nalyt \"IL-6\", <b>"));
        sheet->writeStr(0, 0, QStringLiteral("Sample"), header);
        sheet->writeNum(1, 0, 12.3456, fixed);
        sheet->writeBool(2, 0, true);
        sheet->writeError(3, 0);
        QVERIFY(book->save(path));
    }
    TestSupport::XlsxReadBack read;
    QString error;
    QVERIFY2(read.load(path, &error), qPrintable(error));
    QCOMPARE(read.sheetNames(), QStringList({QStringLiteral("Plate 1"), QStringLiteral("Zw\u00f6lf")}));
    const QJsonArray cells = read.cells(QStringLiteral("Plate 1"));
    QCOMPARE(cells.size(), 4);
    QCOMPARE(cells.at(0)[QStringLiteral("value")].toString(), QStringLiteral("Sample"));
    QVERIFY(cells.at(0)[QStringLiteral("bold")].toBool());
    QCOMPARE(cells.at(1)[QStringLiteral("value")].toDouble(), 12.3456);
    QCOMPARE(cells.at(1)[QStringLiteral("format")].toString(), QStringLiteral("0.000"));
    QVERIFY(!cells.at(1)[QStringLiteral("bold")].toBool());
    QCOMPARE(cells.at(2)[QStringLiteral("value")].toBool(), true);
    QCOMPARE(cells.at(2)[QStringLiteral("type")].toString(), QStringLiteral("b"));
    // openpyxl reads the formula that stands for the error cell, and the
    // error as the value stored for it.
    QCOMPARE(cells.at(3)[QStringLiteral("value")].toString(), QStringLiteral("=#NUM!"));
    QCOMPARE(cells.at(3)[QStringLiteral("shown")].toString(), QStringLiteral("#NUM!"));
    QCOMPARE(read.text(QStringLiteral("Zw\u00f6lf"), 0, 0), QStringLiteral("\u00c4nalyt \"IL-6\", <b>"));
}

void tst_Xl::picturesKeepTheirPixelSize_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixelWidth");
    QTest::newRow("72-dpi") << 72.0 << 800;
    QTest::newRow("96-dpi") << 96.0 << 400;
    QTest::newRow("150-dpi") << 150.0 << 1000;
}

void tst_Xl::picturesKeepTheirPixelSize()
{
    QFETCH(double, dpi);
    QFETCH(int, pixelWidth);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.xlsx"));
    {
        BookPtr book = newBook(true);
        const QByteArray png = pngAtDpi(pixelWidth, pixelWidth * 9 / 16, dpi);
        const int id = book->addPicture2(png.constData(), unsigned(png.size()));
        QVERIFY(id >= 0);
        QCOMPARE(book->addPicture2("not a png at all, not at all......", 34), -1);
        xl::Sheet *sheet = book->addSheet(QStringLiteral("Chart"));
        QVERIFY(sheet->setPicture2(2, 1, id, 400, 225, 0, 0, 0));
        QVERIFY(book->save(path));
    }
    const QString drawing = QString::fromUtf8(TestSupport::zipPart(path, QStringLiteral("xl/drawings/drawing1.xml")));
    const QRegularExpression extent(QStringLiteral("<a:ext cx=\"(\\d+)\" cy=\"(\\d+)\""));
    const QRegularExpressionMatch match = extent.match(drawing);
    QVERIFY2(match.hasMatch(), qPrintable(drawing));
    // 400 x 225 pixels at 9,525 EMU each.
    QCOMPARE(match.captured(1), QStringLiteral("3810000"));
    QCOMPARE(match.captured(2), QStringLiteral("2143125"));
}

void tst_Xl::refusesSheetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "Results" << true;
    QTest::newRow("31-characters") << QString(31, QLatin1Char('x')) << true;
    QTest::newRow("inner-apostrophe") << "Lab's data" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("32-characters") << QString(32, QLatin1Char('x')) << false;
    for (const char *bad : {"a[b", "a]b", "a:b", "a*b", "a?b", "a/b", "a\\b"})
        QTest::newRow(bad) << QString::fromLatin1(bad) << false;
    QTest::newRow("leading-apostrophe") << "'Results" << false;
    QTest::newRow("trailing-apostrophe") << "Results'" << false;
    QTest::newRow("same-in-other-case") << "EXISTING" << false;
}

void tst_Xl::refusesSheetNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    BookPtr book = newBook(true);
    QVERIFY(book->addSheet(QStringLiteral("Existing")));
    QCOMPARE(book->addSheet(name) != nullptr, accepted);
    QCOMPARE(book->sheetCount(), accepted ? 2 : 1);
}

void tst_Xl::failedSavesSayWhy()
{
    QTemporaryDir dir;
    BookPtr book = newBook(true);
    book->addSheet(QStringLiteral("S"))->writeNum(0, 0, 1);
    QVERIFY(!book->save(dir.filePath(QStringLiteral("missing/folder/report.xlsx"))));
    QVERIFY(!book->errorMessage().isEmpty());

    BookPtr xls = newBook(false);
    xls->addSheet(QStringLiteral("S"));
    QVERIFY(!xls->save(dir.filePath(QStringLiteral("report.xls"))));
    QVERIFY(!xls->errorMessage().isEmpty());
}

void tst_Xl::longTextsAreCut()
{
    BookPtr book = newBook(true);
    xl::Sheet *sheet = book->addSheet(QStringLiteral("S"));
    QVERIFY(sheet->writeStr(0, 0, QString(40000, QLatin1Char('a'))));
    QCOMPARE(sheet->readStr(0, 0).size(), 32767);
    QVERIFY(!sheet->writeNum(-1, 0, 1));
    QVERIFY(!sheet->writeNum(0, 16384, 1));
    QVERIFY(!sheet->writeNum(1048576, 0, 1));
}

// The helper is built beside the program; a test program finds it in bin.
void tst_Xl::helperIsFound()
{
    const QString path = xl::xlsHelperPath();
    QVERIFY(!path.isEmpty());
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("quorin-xls-reader"));
    QVERIFY(QFileInfo(path).isExecutable());
}

void tst_Xl::helperFailuresAreReadErrors_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("crash") << QByteArray("kill -SEGV $$");
    QTest::newRow("killed-by-cpu-limit") << QByteArray("printf 'QXLS1'; kill -XCPU $$");
    QTest::newRow("non-zero-exit") << QByteArray("printf 'QXLS1B\\000\\000\\000\\000\\000Z'; exit 3");
    QTest::newRow("no-output") << QByteArray("exit 0");
    QTest::newRow("garbage") << QByteArray("printf 'PK\\003\\004 not our stream'");
    QTest::newRow("truncated-stream") << QByteArray("printf 'QXLS1B\\000\\001\\000\\000\\000S\\005\\000'");
    QTest::newRow("missing-program") << QByteArray();
}

// Whatever the helper does, a crash, a limit, output that is not the stream,
// is a clean failure of the load: no sheets, an error text.
void tst_Xl::helperFailuresAreReadErrors()
{
    QFETCH(QByteArray, body);
    QTemporaryDir dir;
    const QString helper = body.isEmpty() ? dir.filePath(QStringLiteral("none")) : fakeHelper(dir, body);
    QVERIFY(!helper.isEmpty());
    xl::setXlsHelperPath(helper);
    const auto restore = qScopeGuard([] { xl::setXlsHelperPath(QString()); });
    const QByteArray bytes = readFile(DATA + QStringLiteral("xlwt.xls"));
    BookPtr book = newBook(false);
    QVERIFY(!book->loadRaw(bytes.constData(), unsigned(bytes.size())));
    QCOMPARE(book->sheetCount(), 0);
    QVERIFY(!book->errorMessage().isEmpty());
}

// The limits are set in the child before the helper runs.
void tst_Xl::helperRunsUnderLimits()
{
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("limits"));
    xl::setXlsHelperPath(fakeHelper(dir, "{ ulimit -v; ulimit -t; ulimit -c; } > '" + report.toUtf8() + "'"));
    const auto restore = qScopeGuard([] { xl::setXlsHelperPath(QString()); });
    const QByteArray bytes = readFile(DATA + QStringLiteral("xlwt.xls"));
    BookPtr book = newBook(false);
    QVERIFY(!book->loadRaw(bytes.constData(), unsigned(bytes.size())));
    // Kilobytes of address space, seconds of CPU, no core file.
    QCOMPARE(QString::fromLatin1(readFile(report)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("1048576"), QStringLiteral("30"), QStringLiteral("0")}));
}

// A cancelled read kills the helper, which would sleep for ten minutes, and
// fails as cancelled: not ended by the reader's time limit (half a minute)
// nor waited out. The wait for the end is only a limit on a broken reader.
void tst_Xl::cancelKillsHelper()
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    xl::setXlsHelperPath(fakeHelper(dir, "echo $$ > '" + pidFile.toUtf8() + "'; exec sleep 600"));
    const auto restore = qScopeGuard([] { xl::setXlsHelperPath(QString()); });
    const QByteArray bytes = readFile(DATA + QStringLiteral("xlwt.xls"));
    std::atomic<bool> cancelled{false};
    std::atomic<bool> loaded{true};
    BookPtr book = newBook(false);
    book->setCancelFlag(&cancelled);
    std::unique_ptr<QThread> reader(QThread::create([&] {
        loaded = book->loadRaw(bytes.constData(), unsigned(bytes.size()));
    }));
    reader->start();
    QTRY_VERIFY_WITH_TIMEOUT(!readFile(pidFile).trimmed().isEmpty(), 10000);
    const pid_t pid = pid_t(readFile(pidFile).trimmed().toLongLong());
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid, 0), 0);
    cancelled = true;
    QVERIFY(reader->wait(120000));
    QVERIFY(!loaded);
    QCOMPARE(book->errorMessage(), QStringLiteral("the read was cancelled"));
    // Gone, and reaped.
    QCOMPARE(::kill(pid, 0), -1);
    QCOMPARE(book->sheetCount(), 0);
}

// The real helper, busy inside the library on a file that would keep it
// there for a minute, is killed on the cancel: the read fails as cancelled,
// not by a limit. The wait for the end is only a limit on a broken reader.
void tst_Xl::cancelKillsBusyHelper()
{
    const QByteArray bytes = readFile(DATA + QStringLiteral("hostile/huge_dates.xls"));
    QVERIFY(!bytes.isEmpty());
    QVERIFY(childrenNamed("quorin-xls-reader").isEmpty());
    std::atomic<bool> cancelled{false};
    std::atomic<bool> loaded{true};
    BookPtr book = newBook(false);
    book->setCancelFlag(&cancelled);
    std::unique_ptr<QThread> reader(QThread::create([&] {
        loaded = book->loadRaw(bytes.constData(), unsigned(bytes.size()));
    }));
    reader->start();
    const auto stop = qScopeGuard([&] {
        cancelled = true;
        reader->wait();
    });
    QTRY_COMPARE_WITH_TIMEOUT(childrenNamed("quorin-xls-reader").size(), 1, 10000);
    const pid_t pid = childrenNamed("quorin-xls-reader").value(0);
    QVERIFY(pid > 0);
    // Well into the dates, not still starting: a second of its CPU time.
    QTRY_VERIFY_WITH_TIMEOUT(processCpuMs(pid) >= 1000 || !reader->isRunning(), 120000);
    QVERIFY(reader->isRunning());
    cancelled = true;
    QVERIFY(reader->wait(120000));
    QVERIFY(!loaded);
    QCOMPARE(book->errorMessage(), QStringLiteral("the read was cancelled"));
    QCOMPARE(::kill(pid, 0), -1);
    QVERIFY(childrenNamed("quorin-xls-reader").isEmpty());
}

void tst_Xl::sheetCellLimit_data()
{
    QTest::addColumn<qint64>("cells");
    QTest::addColumn<bool>("setAgain");
    QTest::addColumn<bool>("refused");
    const qint64 limit = xl::XlWorkbook::MAX_CELLS_PER_SHEET;
    QTest::newRow("at the limit") << limit << false << false;
    QTest::newRow("one past the limit") << limit + 1 << false << true;
    QTest::newRow("at the limit, a cell set again") << limit << true << false;
}

// A sheet keeps at most MAX_CELLS_PER_SHEET cells; a cell set again counts
// once. Read through the .xls helper's stream, which can name any cell.
void tst_Xl::sheetCellLimit()
{
    QFETCH(qint64, cells);
    QFETCH(bool, setAgain);
    QFETCH(bool, refused);
    QByteArray stream("QXLS1");
    const auto u8 = [&stream](quint8 value) { stream.append(char(value)); };
    const auto u16 = [&u8](quint16 value) {
        u8(quint8(value));
        u8(quint8(value >> 8));
    };
    const auto u32 = [&u16](quint32 value) {
        u16(quint16(value));
        u16(quint16(value >> 16));
    };
    // Book of one sheet "Wide", then whole-number cells row by row, 1,024 a row.
    u8('B');
    u8(0);
    u32(1);
    u8('S');
    u32(4);
    stream.append("Wide");
    stream.reserve(stream.size() + (cells + 1) * 12 + 1);
    const auto cell = [&](qint64 index) {
        u8('C');
        u32(quint32(index / 1024));
        u16(quint16(index % 1024));
        u8(1);
        u32(quint32(index));
    };
    for (qint64 i = 0; i < cells; ++i)
        cell(i);
    if (setAgain)
        cell(0);
    u8('Z');

    xl::XlWorkbook book(xl::XlWorkbook::Xls);
    QCOMPARE(xl::readXlsStream(&book, stream), !refused);
    QCOMPARE(book.tooLarge(), refused);
    if (refused)
        QCOMPARE(book.errorMessage(),
                 QStringLiteral("the sheet \"Wide\" holds more than 1048576 cells, more than any importer reads"));
    else
        QCOMPARE(book.sheets().value(0)->cellCount(), cells);
}

void tst_Xl::readsOrdinaryCellsToSheetCapacity_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::newRow("600,000 numbers") << 30000 << 20;
    QTest::newRow("1,048,576 numbers, a sheet's capacity") << 65536 << 16;
}

// A sheet of ordinary numbers is read whole, up to the cells a sheet may
// hold, however large the file: what a read may keep grows with the
// compressed bytes it has read, and numbers keep a few dozen bytes for each.
void tst_Xl::readsOrdinaryCellsToSheetCapacity()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    const QByteArray bytes =
        TestSupport::xlsxPackage({{QStringLiteral("Numbers"), TestSupport::numericSheetData(rows, columns)}});
    xl::XlWorkbook book(xl::XlWorkbook::Xlsx);
    QVERIFY2(book.loadRaw(bytes.constData(), unsigned(bytes.size())), qPrintable(book.errorMessage()));
    QVERIFY(!book.tooLarge());
    QCOMPARE(book.sheetCount(), 1);
    const xl::XlSheet *sheet = book.sheets().at(0);
    const qint64 cells = qint64(rows) * columns;
    QCOMPARE(sheet->cellCount(), cells);
    QCOMPARE(sheet->firstRow(), 0);
    QCOMPARE(sheet->lastRow(), rows);
    QCOMPARE(sheet->lastCol(), columns);
    // A sample of the cells, the last among them, against what was written.
    for (qint64 i = 0; i < cells; i += i + 997 < cells ? 997 : qMax<qint64>(1, cells - 1 - i)) {
        const int row = int(i / columns);
        const int column = int(i % columns);
        QCOMPARE(sheet->cellType(row, column), xl::CELLTYPE_NUMBER);
        QCOMPARE(sheet->readNum(row, column), TestSupport::numericCell(row, column));
    }
    // The compressed bytes read are the package's, nearly all of them the
    // sheet's: not what they inflate to.
    QVERIFY2(book.readBytes() <= bytes.size() && book.readBytes() * 10 > bytes.size() * 9,
             qPrintable(QStringLiteral("%1 of %2").arg(book.readBytes()).arg(bytes.size())));
    QVERIFY(book.inflatedBytes() > 3 * book.readBytes());
}

namespace {

// Elements nested n deep around a text, as a hostile file holds them.
QByteArray nested(int depth, const QByteArray &inner = "1")
{
    return QByteArray("<x>").repeated(depth) + inner + QByteArray("</x>").repeated(depth);
}

const QByteArray NS = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

} // namespace

void tst_Xl::refusesDeepNesting_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("part");
    // About 100,000 elements, a few hundred KB inflated, 2 KB in the file:
    // a recursive read of the text overflows the stack.
    const int deep = 100000;
    QTest::newRow("cell value") << TestSupport::xlsxPackage({{"S", "<row><c><v>" + nested(deep) + "</v></c></row>"}})
                                << "xl/worksheets/sheet1.xml";
    QTest::newRow("inline text")
        << TestSupport::xlsxPackage({{"S", "<row><c t=\"inlineStr\"><is><t>" + nested(deep) + "</t></is></c></row>"}})
        << "xl/worksheets/sheet1.xml";
    QTest::newRow("rich text run")
        << TestSupport::xlsxPackage({{"S", "<row><c t=\"inlineStr\"><is><r><t>a</t></r>" + nested(deep)
                                               + "</is></c></row>"}})
        << "xl/worksheets/sheet1.xml";
    QTest::newRow("shared string") << TestSupport::xlsxPackage({{"S", "<row><c t=\"s\"><v>0</v></c></row>"}},
                                                               "<si><t>" + nested(deep) + "</t></si>")
                                   << "xl/sharedStrings.xml";
    QTest::newRow("outside the sheet data")
        << TestSupport::xlsxPackage({{"S", "<row><c><v>1</v></c></row>"}}, QByteArray(),
                                    {{"xl/worksheets/sheet1.xml", "<worksheet " + NS + ">" + nested(deep)
                                                                      + "</worksheet>"}})
        << "xl/worksheets/sheet1.xml";
    QTest::newRow("workbook") << TestSupport::xlsxPackage(
        {{"S", ""}}, QByteArray(), {{"xl/workbook.xml", "<workbook " + NS + ">" + nested(deep) + "</workbook>"}})
                              << "xl/workbook.xml";
    QTest::newRow("relationships")
        << TestSupport::xlsxPackage({{"S", ""}}, QByteArray(), {{"_rels/.rels", nested(deep)}}) << "_rels/.rels";
    // Just past the depth the reader takes.
    QTest::newRow("33 levels") << TestSupport::xlsxPackage({{"S", "<row><c><v>" + nested(29) + "</v></c></row>"}})
                               << "xl/worksheets/sheet1.xml";
}

// A part nested deeper than any workbook is refused with where and why, as
// soon as the reader is that deep: no stack is spent per level.
void tst_Xl::refusesDeepNesting()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, part);
    QVERIFY(bytes.size() < 4096);
    xl::XlWorkbook book(xl::XlWorkbook::Xlsx);
    QVERIFY(!book.loadRaw(bytes.constData(), unsigned(bytes.size())));
    QVERIFY(!book.tooLarge());
    QCOMPARE(book.sheetCount(), 0);
    const QRegularExpression reason(QStringLiteral("^%1, line 1, column \\d+: elements nested deeper than 32 levels$")
                                        .arg(QRegularExpression::escape(part)));
    QVERIFY2(reason.match(book.errorMessage()).hasMatch(), qPrintable(book.errorMessage()));
}

// Within the depth, the text of elements inside a value or a string is
// read as before: joined, in document order.
void tst_Xl::readsTextOfNestedElements()
{
    const QByteArray bytes = TestSupport::xlsxPackage(
        {{"S", "<row><c><v>1<x>2<y>3</y></x>" + nested(20, "4") + "</v></c>"
               "<c t=\"inlineStr\"><is><t>a<x>b</x></t><r><t>c</t></r><rPh><t>not read</t></rPh></is></c>"
               "<c t=\"s\"><v>0</v></c></row>"}},
        "<si><r><t>d" + nested(20, "e") + "</t></r></si>");
    xl::XlWorkbook book(xl::XlWorkbook::Xlsx);
    QVERIFY2(book.loadRaw(bytes.constData(), unsigned(bytes.size())), qPrintable(book.errorMessage()));
    const xl::Sheet *sheet = book.getSheet(0);
    QCOMPARE(sheet->readNum(0, 0), 1234.0);
    QCOMPARE(sheet->readStr(0, 1), QStringLiteral("abc"));
    QCOMPARE(sheet->readStr(0, 2), QStringLiteral("de"));
}

// A part in UTF-16 is measured by its characters: one whose bytes hold "<"
// inside wider characters is read, and a text of over a megabyte in it is
// still one text, refused as such.
void tst_Xl::measuresUtf16PartsByCharacter()
{
    const auto utf16Sheet = [](const QString &text) {
        const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet %1><sheetData><row>"
                                           "<c t=\"inlineStr\"><is><t>%2</t></is></c></row></sheetData></worksheet>")
                                .arg(QString::fromLatin1(NS), text);
        QByteArray bytes("\xff\xfe");
        bytes.append(reinterpret_cast<const char *>(xml.utf16()), xml.size() * 2);
        return TestSupport::xlsxPackage({{"S", ""}}, QByteArray(), {{"xl/worksheets/sheet1.xml", bytes}});
    };
    // U+3C3C and U+213C: every code unit holds a byte "<".
    const QString wide = QString(QChar(0x3C3C)) + QChar(0x213C);
    QByteArray bytes = utf16Sheet(wide.repeated(1000));
    xl::XlWorkbook book(xl::XlWorkbook::Xlsx);
    QVERIFY2(book.loadRaw(bytes.constData(), unsigned(bytes.size())), qPrintable(book.errorMessage()));
    QCOMPARE(book.getSheet(0)->readStr(0, 0), wide.repeated(1000));

    bytes = utf16Sheet(wide.repeated(300000));
    QVERIFY(!book.loadRaw(bytes.constData(), unsigned(bytes.size())));
    QVERIFY2(book.errorMessage().endsWith(QLatin1String(": a tag or text longer than 1024 KB")),
             qPrintable(book.errorMessage()));
}

void tst_Xl::refusesOverBoundShapes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // The most the read may have inflated when it stops: refused early,
    // not after the whole.
    QTest::addColumn<qint64>("inflatedAtMost");

    const qint64 mb = 1024 * 1024;
    // Rows of the grid's width: 655,360 cells in 10 MB inflated, 20 KB in
    // the file, 3,000 bytes kept for each byte read: refused by the memory
    // they take within the first 16 KB read, a third of the way.
    const QByteArray wideRow = "<row>" + QByteArray("<c><v>1</v></c>").repeated(16384) + "</row>";
    QTest::newRow("wide rows") << TestSupport::xlsxPackage({{"S", wideRow.repeated(40)}})
                               << "xl/worksheets/sheet1.xml, line 1, column \\d+: the workbook's cells and texts take more "
                                  "than \\d+ MB of memory, the most they may take after \\d+ KB of its compressed parts "
                                  "were read \\(16 MB and 300 times the compressed bytes read\\)"
                               << 4 * mb;
    // A million empty shared strings in 5 KB.
    QTest::newRow("many shared strings")
        << TestSupport::xlsxPackage({{"S", ""}}, QByteArray("<si/>").repeated(1000000))
        << "xl/sharedStrings.xml, line 1, column \\d+: the workbook's cells and texts take more than \\d+ MB of memory, "
           "the most they may take after \\d+ KB of its compressed parts were read \\(16 MB and 300 times the compressed "
           "bytes read\\)"
        << 2 * mb;
    // 600 inline texts of 32,767 characters, 19.7 million in all, varied
    // enough that the file is large enough to inflate to them.
    QByteArray longTexts = "<row>";
    quint32 seed = 1;
    for (int i = 0; i < 600; ++i) {
        QByteArray block(4096, 'a');
        for (char &c : block) {
            seed = seed * 1103515245u + 12345u;
            c = char('a' + (seed >> 16) % 26);
        }
        longTexts += "<c t=\"inlineStr\"><is><t>" + block.repeated(8).left(32767) + "</t></is></c>";
    }
    longTexts += "</row>";
    QTest::newRow("long inline texts")
        << TestSupport::xlsxPackage({{"S", longTexts}})
        << "xl/worksheets/sheet1.xml, line 1, column \\d+: the workbook's texts hold more than 16777216 characters"
        << 17 * mb;
    // 5,000 sheets, counted as the workbook lists them: none is read.
    QByteArray entries;
    for (int i = 1; i <= 5000; ++i)
        entries += "<sheet name=\"S" + QByteArray::number(i) + "\" sheetId=\"" + QByteArray::number(i)
                   + "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:id=\"rId1\"/>";
    QTest::newRow("many sheets")
        << TestSupport::xlsxPackage({{"S", "<row><c><v>1</v></c></row>"}}, QByteArray(),
                                    {{"xl/workbook.xml", "<workbook " + NS + "><sheets>" + entries
                                                             + "</sheets></workbook>"}})
        << "xl/workbook.xml, line 1, column \\d+: the workbook has more than 4098 sheets" << mb;
    // A sheet that inflates to 20 MB from 20 KB: refused from the zip
    // directory before a byte is inflated.
    QTest::newRow("inflates far beyond its size")
        << TestSupport::xlsxPackage({{"S", QByteArray(20 * mb, ' ')}})
        << "the workbook's parts inflate to more than 16 MB, the most a workbook file of \\d+ KB may \\(100 times its size, "
           "at least 16 MB, at most 256 MB\\)"
        << qint64(0);
    // One text, and one comment holding "<", of 2 MB: the XML reader would
    // hold each whole.
    QTest::newRow("long text") << TestSupport::xlsxPackage(
        {{"S", "<row><c t=\"inlineStr\"><is><t>" + QByteArray(2 * mb, 'a') + "</t></is></c></row>"}})
                               << "xl/worksheets/sheet1.xml, line 1, column \\d+: a tag or text longer than 1024 KB"
                               << 2 * mb;
    QTest::newRow("long comment") << TestSupport::xlsxPackage({{"S", "<!--" + QByteArray(2 * mb, '<') + "-->"}})
                                  << "xl/worksheets/sheet1.xml, line 1, column \\d+: a tag or text longer than 1024 KB"
                                  << 2 * mb;
    QTest::newRow("long tag") << TestSupport::xlsxPackage(
        {{"S", "<row><c r=\"A1\" x=\"" + QByteArray(2 * mb, '>') + "\"><v>1</v></c></row>"}})
                              << "xl/worksheets/sheet1.xml, line 1, column \\d+: a tag or text longer than 1024 KB"
                              << 2 * mb;
}

// Shapes of small files that claim a lot are refused as soon as they pass
// a limit, with the limit named, and count as too large rather than as no
// workbook.
void tst_Xl::refusesOverBoundShapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QFETCH(qint64, inflatedAtMost);
    QVERIFY(!bytes.isEmpty());
    xl::XlWorkbook book(xl::XlWorkbook::Xlsx);
    QVERIFY(!book.loadRaw(bytes.constData(), unsigned(bytes.size())));
    QVERIFY2(QRegularExpression(QLatin1Char('^') + reason + QLatin1Char('$')).match(book.errorMessage()).hasMatch(),
             qPrintable(book.errorMessage()));
    QVERIFY(book.tooLarge() || reason.contains(QLatin1String("longer than")));
    QCOMPARE(book.sheetCount(), 0);
    QVERIFY2(book.inflatedBytes() <= inflatedAtMost, QByteArray::number(book.inflatedBytes()));
    // What the read kept stays within its allowance for what it read (and
    // one more thing kept, the longest text), and within four times the file
    // and 64 MB.
    QVERIFY(book.readBytes() <= bytes.size());
    QVERIFY2(book.keptBytes() <= xl::XlWorkbook::KEPT_BYTES_BASE
                                     + xl::XlWorkbook::KEPT_PER_READ_BYTE * book.readBytes()
                                     + xl::XlWorkbook::CELL_BYTES + xl::XlWorkbook::TEXT_BYTES + 2 * 32767,
             qPrintable(QStringLiteral("%1 kept for %2 read").arg(book.keptBytes()).arg(book.readBytes())));
    QVERIFY2(book.keptBytes() <= 4 * bytes.size() + 64 * 1024 * 1024, QByteArray::number(book.keptBytes()));
}

void tst_Xl::hostileXlsStaysInHelper_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheets"); // -1: refused
    QTest::addColumn<QString>("error"); // the reader's reason where it is known
    // A CPU limit below the helper's own (0: the helper's own). The dates
    // would cost the helper its whole limit, half a minute of a core in every
    // run of the tests: a lower limit, set before the real helper starts,
    // stops it the same way (the limits the program sets:
    // helperRunsUnderLimits).
    QTest::addColumn<int>("cpuSeconds");
    // Files that crash the library (SIGSEGV), make it allocate 4 GB or spend
    // a minute of CPU (tools/gen_workbook_fixtures.py): the helper crashes or
    // is stopped by its limits, which is a workbook that cannot be read.
    const QString unreadable = QStringLiteral("the workbook could not be read");
    const QHash<QString, QString> known{{QStringLiteral("sst_skip_crash.xls"), unreadable},
                                       {QStringLiteral("sixteen_sheets.xls"), unreadable},
                                       {QStringLiteral("huge_dates.xls"), unreadable}};
    QDir hostile(DATA + QStringLiteral("hostile"));
    const QStringList names = hostile.entryList({QStringLiteral("*.xls")}, QDir::Files);
    for (auto it = known.cbegin(); it != known.cend(); ++it)
        QVERIFY2(names.contains(it.key()), qPrintable(it.key()));
    for (const QString &name : names) {
        // Its cells are xlwt.xls's: only its claimed size is hostile. The
        // helper has room for the tables that claim makes the library build,
        // but scanning them may reach its time limits on a busy machine:
        // read whole or refused, never in this process's memory.
        QTest::newRow(qPrintable(name)) << name << (name == QLatin1String("dimensions_bomb.xls") ? 3 : -1)
                                        << known.value(name) << (name == QLatin1String("huge_dates.xls") ? 2 : 0);
    }
}

// Files that crash the .xls library, or make it allocate gigabytes or loop
// for long, fail in the helper: this process keeps its memory and the load
// ends within the helper's limits.
void tst_Xl::hostileXlsStaysInHelper()
{
    QFETCH(QString, file);
    QFETCH(int, sheets);
    QFETCH(QString, error);
    QFETCH(int, cpuSeconds);
    QTemporaryDir dir;
    if (cpuSeconds > 0) {
        const QString helper = xl::xlsHelperPath();
        QVERIFY(!helper.isEmpty());
        xl::setXlsHelperPath(fakeHelper(dir, "ulimit -t " + QByteArray::number(cpuSeconds) + " && exec '"
                                                 + helper.toUtf8() + "' \"$@\""));
    }
    const auto restore = qScopeGuard([] { xl::setXlsHelperPath(QString()); });
    const QByteArray bytes = readFile(DATA + QStringLiteral("hostile/") + file);
    QVERIFY(!bytes.isEmpty() || file == QLatin1String("empty.xls"));
    QVERIFY(resetPeakResident());
    const qint64 before = statusKb("VmRSS");
    const qint64 cpuBefore = cpuWithHelpersUs();
    BookPtr book = newBook(false);
    const bool loaded = book->loadRaw(bytes.constData(), unsigned(bytes.size()));
    if (sheets < 0)
        QVERIFY(!loaded);
    QCOMPARE(book->sheetCount(), loaded ? sheets : 0);
    QCOMPARE(book->errorMessage().isEmpty(), loaded);
    if (!error.isEmpty())
        QCOMPARE(book->errorMessage(), error);
    // Within the helper's limits, in CPU time, which a busy machine does not
    // stretch.
    const qint64 cpuMs = (cpuWithHelpersUs() - cpuBefore) / 1000;
    QVERIFY2(cpuMs < 35000, QByteArray::number(cpuMs));
    const qint64 growth = statusKb("VmHWM") - before;
    QVERIFY2(before > 0 && growth < 200 * 1024, QByteArray::number(growth));
}

QTEST_GUILESS_MAIN(tst_Xl)
#include "tst_xl.moc"
