// The raw-data file against bytes written by tools/dxd_reference.py (struct,
// zlib, hashlib), its documented edge cases and damaged input.
#include "CFileWellResult.h"
#include "CRawDataBinaryFile.h"
#include "testsupport.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <optional>

namespace {

// Paths of the raw-data fixtures, under the rawdata test-data folder.
QString dataPath(const QString &name)
{
    return TestSupport::testDataPath(QStringLiteral("/rawdata/")) + name;
}

// An empty array means the file could not be opened.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The JSON that describes the reference files, their records and the byte segments of the version
// 5 file.
QJsonObject reference()
{
    return QJsonDocument::fromJson(readAll(dataPath(QStringLiteral("reference.json")))).object();
}

// Each JSON number is cut to 16 bits, as the series are stored.
QList<quint16> binsOf(const QJsonValue &value)
{
    QList<quint16> bins;
    for (const QJsonValue &v : value.toArray())
        bins << quint16(v.toInt());
    return bins;
}

QStringList linesOf(const QJsonValue &value)
{
    QStringList lines;
    for (const QJsonValue &v : value.toArray())
        lines << v.toString();
    return lines;
}

// A JSON null gives an invalid QDateTime, as a record without a start time holds.
QDateTime timeOf(const QJsonValue &value)
{
    return value.isNull() ? QDateTime() : QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

// The record the reference script wrote, as the program holds it.
CFileWellResult recordOf(const QJsonObject &o)
{
    CFileWellResult r;
    r.m_plateNumber = o.value("m_plateNumber").toInt();
    r.m_wellNumber = o.value("m_wellNumber").toInt();
    r.m_focusBinSizeMicroSeconds = o.value("m_focusBinSizeMicroSeconds").toInt();
    r.m_wellScanBinSizeMicroSeconds = o.value("m_wellScanBinSizeMicroSeconds").toInt();
    r.m_focusBins = binsOf(o.value("m_focusBins"));
    r.m_wellScanBins = binsOf(o.value("m_wellScanBins"));
    r.m_hasAlgResults = o.value("m_hasAlgResults").toBool();
    r.m_temperatureC = o.value("m_temperatureC").toDouble();
    // The checksum comes from the "checksum" key, which checksumMatchesReference compares with
    // computeChecksum as well.
    r.m_checksum = o.value("checksum").toInt();
    r.m_outerFocusPeakMicroSteps = o.value("m_outerFocusPeakMicroSteps").toInt();
    r.m_baselineNoise = o.value("m_baselineNoise").toDouble();
    r.m_innerFocusPeakMicroSteps = o.value("m_innerFocusPeakMicroSteps").toInt();
    r.m_outerFocusPeakCounts = o.value("m_outerFocusPeakCounts").toInt();
    r.m_plateTypeIndex = o.value("m_plateTypeIndex").toInt();
    r.m_plateStatus = o.value("m_plateStatus").toInt();
    r.m_plateTemperatureC = o.value("m_plateTemperatureC").toDouble();
    r.m_startTime = timeOf(o.value("m_startTime"));
    r.m_numTotalFailures = o.value("m_numTotalFailures").toInt();
    r.m_numWellScanFailures = o.value("m_numWellScanFailures").toInt();
    r.m_numFocusFailures = o.value("m_numFocusFailures").toInt();
    r.m_isExtendedScan = o.value("m_isExtendedScan").toBool();
    return r;
}

// Field by field, with the field's name in the failure.
bool sameRecord(const CFileWellResult &a, const CFileWellResult &e, QString *why)
{
// Compares one field with ==; on the first difference it stores the field's name in why and
// returns false, so later fields are not checked.
#define QUORIN_FIELD(f) \
    if (!(a.f == e.f)) { \
        *why = QStringLiteral(#f); \
        return false; \
    }
    QUORIN_FIELD(m_plateNumber)
    QUORIN_FIELD(m_wellNumber)
    QUORIN_FIELD(m_focusBinSizeMicroSeconds)
    QUORIN_FIELD(m_wellScanBinSizeMicroSeconds)
    QUORIN_FIELD(m_focusBins)
    QUORIN_FIELD(m_wellScanBins)
    QUORIN_FIELD(m_hasAlgResults)
    QUORIN_FIELD(m_temperatureC)
    QUORIN_FIELD(m_checksum)
    QUORIN_FIELD(m_outerFocusPeakMicroSteps)
    QUORIN_FIELD(m_baselineNoise)
    QUORIN_FIELD(m_innerFocusPeakMicroSteps)
    QUORIN_FIELD(m_outerFocusPeakCounts)
    QUORIN_FIELD(m_plateTypeIndex)
    QUORIN_FIELD(m_plateStatus)
    QUORIN_FIELD(m_plateTemperatureC)
    QUORIN_FIELD(m_startTime)
    QUORIN_FIELD(m_numTotalFailures)
    QUORIN_FIELD(m_numWellScanFailures)
    QUORIN_FIELD(m_numFocusFailures)
    QUORIN_FIELD(m_isExtendedScan)
#undef QUORIN_FIELD
    return true;
}

// A record's fields as bytes, built here without the program's writer so
// that any of them can be wrong.
struct RawRecord
{
    // One header-style line by default.
    QStringList lines{QStringLiteral("Well: 1")};
    qint32 plate = 0;
    qint32 well = 1;
    qint32 focusBinSize = 100;
    // Four zero bytes: a block whose size prefix says zero bytes, the same bytes compress gives
    // for an empty series in hexOracles.
    QByteArray focusBlock = QByteArray(4, '\0');
    qint32 wellScanBinSize = 10;
    QByteArray wellScanBlock = QByteArray(4, '\0');
    // The checksum field; 0 leaves the record unchecked.
    qint32 checksum = 0;
    // Overrides the record's true length.
    std::optional<qint64> length;
    // Overrides the line count.
    std::optional<quint32> lineCount;
    // Bytes appended to the body, so they count in the true length.
    QByteArray trailing;
};

// Packs each value as two bytes, low byte first; blockVerdicts compares uncompress results with
// this layout.
QByteArray packBins(const QList<quint16> &bins)
{
    QByteArray raw;
    for (quint16 v : bins) {
        raw.append(char(v & 0xff));
        raw.append(char(v >> 8));
    }
    return raw;
}

QByteArray encode(const RawRecord &r)
{
    QByteArray body;
    // Builds the body with the same QDataStream settings as header(), so strings and byte arrays
    // get their length prefixes.
    QDataStream s(&body, QIODevice::WriteOnly);
    s.setVersion(16);
    // With an overridden count, the count is written first and then every line, so the count can
    // disagree with the lines that follow.
    if (r.lineCount) {
        s << *r.lineCount;
        for (const QString &line : r.lines)
            s << line;
    } else {
        s << r.lines;
    }
    // After the bin sizes and the two blocks as length-prefixed byte arrays, fixed values fill the
    // remaining fields around the checksum.
    s << r.plate << r.well << r.focusBinSize << r.focusBlock << r.wellScanBinSize << r.wellScanBlock << false
      << 0.5 << qint32(1) << qint32(2) << 20.0 << r.checksum << qint32(3);
    s << qint32(0) << qint32(0) << qint32(0);
    s << QDateTime(QDate(2024, 1, 1), QTime(1, 2, 3), Qt::UTC) << 30.0 << qint32(0) << qint32(0);
    s << false;
    body.append(r.trailing);
    QByteArray length(8, '\0');
    // The stored length is big-endian over 8 bytes and, unless overridden, counts those 8 bytes
    // too: a 100-byte body stores 108.
    qToBigEndian<qint64>(r.length.value_or(body.size() + 8), length.data());
    return length + body;
}

// An identifier string, a 32-bit version and the lines, in the layout a reader expects at the
// start of the file.
QByteArray header(const QStringList &lines, qint32 version = 5, const QString &identifier =
                                                                       QStringLiteral("HALVARDSCIENCE-TAVEN"))
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(16);
    s << identifier << version << lines;
    return bytes;
}

QByteArray hexBytes(const char *hex)
{
    // Spaces only make the hex readable; fromHex gets the digits alone.
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

} // namespace

class tst_RawData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void hexOracles();
    void checksumMatchesReference();
    void readsReferenceFiles_data();
    void readsReferenceFiles();
    void writerMatchesReference();

    void openFailures_data();
    void openFailures();
    void readingPastTheLastRecord();
    void checksumRules();
    void emptySeries();
    void readNthResult_data();
    void readNthResult();
    void emptyHeader();
    void roundTripAndLength();
    void writeRefusals();
    void appendMode();
    void toStringLine();
    void statusMapping();

    void hardening_data();
    void hardening();
    void blockVerdicts_data();
    void blockVerdicts();
    void truncationEverywhere();
    void byteFlips();

private:
    // Returns the path written, or an empty string if the file could not be written in full.
    QString write(const QString &name, const QByteArray &bytes);
    // Writes a header and then every record with the single line "line"; close runs before
    // returning so the bytes are on disk for readAll.
    QString writeWithOurWriter(const QString &name, const QStringList &lines, const QList<CFileWellResult> &records);
    // Opens and reads every record: the code that ended it and the count read.
    int readAllRecords(const QString &path, int *count);

    QTemporaryDir m_dir;
    QJsonObject m_reference;
};

void tst_RawData::initTestCase()
{
    // Every slot writes into this one temporary folder and reads the reference loaded here once.
    QVERIFY(m_dir.isValid());
    m_reference = reference();
    QVERIFY(!m_reference.isEmpty());
}

QString tst_RawData::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QString tst_RawData::writeWithOurWriter(const QString &name, const QStringList &lines,
                                        const QList<CFileWellResult> &records)
{
    const QString path = m_dir.filePath(name);
    CRawDataBinaryFile file;
    if (!file.open(path, CRawDataBinaryFile::Write) || !file.writeHeader(lines))
        return QString();
    for (const CFileWellResult &record : records) {
        if (!file.writeResult({QStringLiteral("line")}, record))
            return QString();
    }
    file.close();
    return path;
}

int tst_RawData::readAllRecords(const QString &path, int *count)
{
    *count = 0;
    CRawDataBinaryFile file;
    if (!file.open(path, CRawDataBinaryFile::Read))
        return file.lastError();
    QStringList lines;
    CFileWellResult record;
    // Reads until readResult fails; lastError then tells a clean end from damage.
    while (file.readResult(lines, record))
        ++*count;
    return file.lastError();
}

void tst_RawData::hexOracles()
{
    // No records, so the file holds only the header.
    const QString path = writeWithOurWriter(QStringLiteral("oracle.dxd"), {QStringLiteral("A: b")}, {});
    const QByteArray bytes = readAll(path);
    // The first four bytes are the big-endian byte length of the identifier string, 0x28 = 40, the
    // 40 bytes compared next.
    QCOMPARE(bytes.left(4), hexBytes("00 00 00 28"));
    QCOMPARE(bytes.mid(4, 40), hexBytes("0048 0041 004C 0056 0041 0052 0044 0053 0043 0049 0045 004E 0043 0045"
                                        " 002D 0054 0041 0056 0045 004E"));
    // After 4 + 40 bytes comes the version, 5.
    QCOMPARE(bytes.mid(44, 4), hexBytes("00 00 00 05"));
    QCOMPARE(CRawDataBinaryFile::compress({}), hexBytes("00 00 00 00"));
    QList<quint16> bins{1};
    // The preset bin is cleared: a zero size yields an empty series.
    QVERIFY(CRawDataBinaryFile::uncompress(hexBytes("00 00 00 00"), bins));
    QVERIFY(bins.isEmpty());
}

void tst_RawData::checksumMatchesReference()
{
    CRawDataBinaryFile file;
    // Each version 5 reference record lists its two compressed blocks in hex and its checksum.
    const QJsonArray records = m_reference.value("files").toObject().value("5").toObject().value("records").toArray();
    QVERIFY(!records.isEmpty());
    for (const QJsonValue &value : records) {
        const QJsonObject o = value.toObject();
        const QByteArray focus = QByteArray::fromHex(o.value("focusBlock").toString().toLatin1());
        const QByteArray wellScan = QByteArray::fromHex(o.value("wellScanBlock").toString().toLatin1());
        QCOMPARE(file.computeChecksum(focus, wellScan), o.value("checksum").toInt());
    }
}

void tst_RawData::readsReferenceFiles_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("version-3") << 3;
    QTest::newRow("version-4") << 4;
    QTest::newRow("version-5") << 5;
}

void tst_RawData::readsReferenceFiles()
{
    QFETCH(int, version);
    const QJsonObject described = m_reference.value("files").toObject().value(QString::number(version)).toObject();
    CRawDataBinaryFile file;
    QVERIFY(file.open(dataPath(described.value("name").toString()), CRawDataBinaryFile::Read));
    QStringList header;
    QVERIFY(file.getHeader(header));
    QCOMPARE(header, linesOf(m_reference.value("headerLines")));

    const QJsonArray records = described.value("records").toArray();
    for (int i = 0; i < records.size(); ++i) {
        const QJsonObject o = records.at(i).toObject();
        CFileWellResult expected = recordOf(o);
        // Fields a version does not carry keep their defaults.
        const CFileWellResult defaults;
        if (version < 4) {
            expected.m_startTime = defaults.m_startTime;
            expected.m_plateTemperatureC = defaults.m_plateTemperatureC;
            expected.m_numFocusFailures = defaults.m_numFocusFailures;
            expected.m_numWellScanFailures = defaults.m_numWellScanFailures;
        }
        if (version < 5)
            expected.m_isExtendedScan = defaults.m_isExtendedScan;
        QStringList lines;
        CFileWellResult actual;
        // On failure the message is the reader's error code.
        QVERIFY2(file.readResult(lines, actual), qPrintable(QString::number(file.lastError())));
        QString why;
        QVERIFY2(sameRecord(actual, expected, &why), qPrintable(QStringLiteral("record %1: %2").arg(i).arg(why)));
        QCOMPARE(lines, linesOf(o.value("recordLines")));
    }
    QStringList lines;
    CFileWellResult record;
    // Past the last record the read fails with EndOfData.
    QVERIFY(!file.readResult(lines, record));
    QCOMPARE(file.lastError(), int(CRawDataBinaryFile::EndOfData));
    if (version == 3) {
        // The failed read leaves this fresh record's start time invalid and its extended flag
        // false.
        QVERIFY(!record.m_startTime.isValid());
        QCOMPARE(record.m_isExtendedScan, false);
    }
}

// Our writer's bytes equal the script's outside the compressed blocks; the
// blocks inflate to the same bytes (two zlib builds may pack differently).
void tst_RawData::writerMatchesReference()
{
    // Writes the reference version 5 file with our writer, then walks the reference's segments
    // over our bytes.
    const QJsonObject described = m_reference.value("files").toObject().value("5").toObject();
    QList<CFileWellResult> records;
    QList<QStringList> recordLines;
    for (const QJsonValue &value : described.value("records").toArray()) {
        records << recordOf(value.toObject());
        recordLines << linesOf(value.toObject().value("recordLines"));
    }
    const QString path = m_dir.filePath(QStringLiteral("ours_v5.dxd"));
    {
        CRawDataBinaryFile file;
        QVERIFY(file.open(path, CRawDataBinaryFile::Write));
        QVERIFY(file.writeHeader(linesOf(m_reference.value("headerLines"))));
        for (int i = 0; i < records.size(); ++i)
            QVERIFY(file.writeResult(recordLines.at(i), records.at(i)));
        QVERIFY(file.flush());
    }
    const QByteArray ours = readAll(path);
    qsizetype at = 0;
    qsizetype recordStart = -1;
    QByteArray blocks;
    for (const QJsonValue &value : m_reference.value("segmentsV5").toArray()) {
        const QString kind = value.toObject().value("kind").toString();
        const QByteArray theirs = QByteArray::fromHex(value.toObject().value("hex").toString().toLatin1());
        const QString where = QStringLiteral("%1 at byte %2").arg(kind).arg(at);
        // A fixed segment must match byte for byte.
        if (kind == QLatin1String("fixed")) {
            QVERIFY2(ours.mid(at, theirs.size()) == theirs, qPrintable(where));
            at += theirs.size();
        } else if (kind == QLatin1String("length")) {
            // A new record starts here: the previous record's stored length must equal the
            // distance from its start.
            if (recordStart >= 0)
                QCOMPARE(qFromBigEndian<qint64>(ours.constData() + recordStart), qint64(at - recordStart));
            recordStart = at;
            blocks.clear();
            at += 8;
        } else if (kind == QLatin1String("block")) {
            // A block's four-byte prefix gives the length of its content, and that content
            // (qCompress format) is what both sides must inflate alike.
            const quint32 size = qFromBigEndian<quint32>(ours.constData() + at);
            const QByteArray block = ours.mid(at + 4, size);
            QVERIFY2(qUncompress(block) == qUncompress(theirs.mid(4)), qPrintable(where));
            // Blocks are gathered per record for the checksum segment.
            blocks += block;
            at += 4 + size;
        } else if (kind == QLatin1String("checksum")) {
            // The digest of our own blocks, computed here with Qt's SHA-256.
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(QByteArrayLiteral("QuorinRawData1") + blocks);
            // The last 7 hex digits give at most 0xFFFFFFF = 268435455, so the value fits a
            // positive int.
            const int expected = int(hash.result().toHex().right(7).toUInt(nullptr, 16));
            QCOMPARE(qFromBigEndian<qint32>(ours.constData() + at), expected);
            if (ours.mid(at, 4) != theirs)
                qInfo("zlib packs differently here; compared outside the blocks");
            at += 4;
        }
    }
    // The last record's length has no following length segment, so it is checked here, and then
    // every byte must have been accounted for.
    QCOMPARE(qFromBigEndian<qint64>(ours.constData() + recordStart), qint64(at - recordStart));
    QCOMPARE(at, ours.size());
}

// Each case gives file bytes and the error code open must leave, 0 for success.
void tst_RawData::openFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    const QStringList lines{QStringLiteral("A: b")};
    QTest::newRow("one-character-differs") << header(lines, 5, QStringLiteral("HALVARDSCIENCE-TAVEM")) << 5;
    QTest::newRow("case-differs") << header(lines, 5, QStringLiteral("halvardscience-taven")) << 5;
    QTest::newRow("longer") << header(lines, 5, QStringLiteral("HALVARDSCIENCE-TAVEN ")) << 5;
    QTest::newRow("shorter") << header(lines, 5, QStringLiteral("HALVARDSCIENCE-TAVE")) << 5;
    QTest::newRow("version-6") << header(lines, 6) << 6;
    QTest::newRow("empty-file") << QByteArray() << 5;
    // The header cut three bytes before its end, inside its lines.
    QTest::newRow("cut-in-lines") << header(lines).chopped(3) << 5;
    QTest::newRow("version-5") << header(lines, 5) << 0;
    // Version 1 opens, as version 5 does, while version 6 fails with its own code.
    QTest::newRow("version-1") << header(lines, 1) << 0;
}

void tst_RawData::openFailures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    CRawDataBinaryFile file;
    const QString path = write(QStringLiteral("open.dxd"), bytes);
    // The open result, the error code and isOpen must all agree.
    QCOMPARE(file.open(path, CRawDataBinaryFile::Read), code == 0);
    QCOMPARE(file.lastError(), code);
    QCOMPARE(file.isOpen(), code == 0);

    CRawDataBinaryFile missing;
    QVERIFY(!missing.open(m_dir.filePath(QStringLiteral("missing.dxd")), CRawDataBinaryFile::Read));
    QCOMPARE(missing.lastError(), int(CRawDataBinaryFile::NotReadable));
    // 7 is no open mode.
    QVERIFY(!missing.open(path, 7));
    QCOMPARE(missing.lastError(), int(CRawDataBinaryFile::InvalidMode));
}

void tst_RawData::readingPastTheLastRecord()
{
    // Two default records, each with an unchecked checksum.
    const QByteArray bytes = header({QStringLiteral("A: b")}) + encode(RawRecord()) + encode(RawRecord());
    int count = 0;
    QCOMPARE(readAllRecords(write(QStringLiteral("two.dxd"), bytes), &count), int(CRawDataBinaryFile::EndOfData));
    QCOMPARE(count, 2);
    // Cutting five bytes leaves the first record whole and the second short.
    QCOMPARE(readAllRecords(write(QStringLiteral("cut.dxd"), bytes.chopped(5)), &count),
             int(CRawDataBinaryFile::CorruptData));
    QCOMPARE(count, 1);
}

void tst_RawData::checksumRules()
{
    // A real series in the well-scan block and an empty focus block.
    RawRecord r;
    const QList<quint16> bins{1, 2, 3, 65535};
    r.wellScanBlock = qCompress(packBins(bins), 4);
    r.checksum = 0;
    // Unchecked: accepted whatever the blocks hold.
    const QByteArray unchecked = header({QStringLiteral("A: b")}) + encode(r);
    CRawDataBinaryFile file;
    QVERIFY(file.open(write(QStringLiteral("unchecked.dxd"), unchecked), CRawDataBinaryFile::Read));
    QStringList lines;
    CFileWellResult record;
    QVERIFY(file.readResult(lines, record));
    QCOMPARE(record.m_wellScanBins, bins);

    // The checksum of the blocks as they are stored, compressed.
    const int right = file.computeChecksum(r.focusBlock, r.wellScanBlock);
    r.checksum = right;
    QVERIFY(file.open(write(QStringLiteral("checked.dxd"), header({QStringLiteral("A: b")}) + encode(r)),
                      CRawDataBinaryFile::Read));
    QVERIFY(file.readResult(lines, record));

    r.checksum = right ^ 1;
    QVERIFY(file.open(write(QStringLiteral("wrong.dxd"), header({QStringLiteral("A: b")}) + encode(r)),
                      CRawDataBinaryFile::Read));
    CFileWellResult kept;
    kept.m_wellScanBins = {9, 9};
    // A wrong checksum fails the read with ChecksumMismatch: the series keep their old values
    // while m_checksum already holds the stored one.
    QVERIFY(!file.readResult(lines, kept));
    QCOMPARE(file.lastError(), int(CRawDataBinaryFile::ChecksumMismatch));
    QCOMPARE(kept.m_wellScanBins, QList<quint16>({9, 9}));
    QCOMPARE(kept.m_checksum, right ^ 1);
    file.close();
    // close clears the error code.
    QCOMPARE(file.lastError(), 0);
}

void tst_RawData::emptySeries()
{
    CFileWellResult written;
    written.m_plateNumber = 0;
    written.m_wellNumber = 3;
    written.m_focusBins = {5, 6};
    const QString path = writeWithOurWriter(QStringLiteral("empty_series.dxd"), {QStringLiteral("A: b")}, {written});
    CRawDataBinaryFile file;
    QVERIFY(file.open(path, CRawDataBinaryFile::Read));
    QStringList lines;
    CFileWellResult record;
    // A preset bin that the read must clear.
    record.m_wellScanBins = {1};
    QVERIFY(file.readResult(lines, record));
    QVERIFY(record.m_wellScanBins.isEmpty());
    QCOMPARE(record.m_focusBins, QList<quint16>({5, 6}));
    // The empty well-scan block: a byte array of four bytes whose content is a zero size.
    QVERIFY(readAll(path).contains(hexBytes("00000004 00000000")));
}

void tst_RawData::readNthResult_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("found");
    QTest::newRow("first") << 0 << true;
    QTest::newRow("last") << 2 << true;
    QTest::newRow("negative") << -1 << false;
    // Negative and past-the-end indexes both fail.
    QTest::newRow("past-the-end") << 3 << false;
}

void tst_RawData::readNthResult()
{
    QFETCH(int, n);
    QFETCH(bool, found);
    QByteArray bytes = header({QStringLiteral("A: b")});
    for (int well = 0; well < 3; ++well) {
        RawRecord r;
        // Wells 10, 11 and 12 tell the records apart.
        r.well = 10 + well;
        bytes += encode(r);
    }
    CRawDataBinaryFile file;
    QVERIFY(file.open(write(QStringLiteral("nth.dxd"), bytes), CRawDataBinaryFile::Read));
    QStringList lines;
    CFileWellResult record;
    // From anywhere: the operation starts over at the first record.
    QVERIFY(file.readResult(lines, record));
    QCOMPARE(file.readNthResult(n, lines, record), found);
    // Record n holds well 10 + n.
    if (found)
        QCOMPARE(record.m_wellNumber, 10 + n);
    // After rewinding, one skip leaves the next read at the second record, well 11.
    QVERIFY(file.goto1stResult());
    QVERIFY(file.skipResult());
    QVERIFY(file.readResult(lines, record));
    QCOMPARE(record.m_wellNumber, 11);
}

void tst_RawData::emptyHeader()
{
    CRawDataBinaryFile file;
    QVERIFY(file.open(write(QStringLiteral("no_lines.dxd"), header({})), CRawDataBinaryFile::Read));
    QStringList lines{QStringLiteral("x")};
    // A header without lines fails with NoHeaderLines and still clears the caller's list.
    QVERIFY(!file.getHeader(lines));
    QCOMPARE(file.lastError(), int(CRawDataBinaryFile::NoHeaderLines));
    QVERIFY(lines.isEmpty());
}

void tst_RawData::roundTripAndLength()
{
    CFileWellResult a;
    a.m_plateNumber = 3;
    a.m_wellNumber = 383;
    a.m_focusBinSizeMicroSeconds = 250;
    a.m_wellScanBinSizeMicroSeconds = 10;
    // 5000 values spread over the 16-bit range, as (i * 7919) mod 65536.
    for (int i = 0; i < 5000; ++i)
        a.m_wellScanBins << quint16((i * 7919) % 65536);
    a.m_focusBins = {0, 65535, 1};
    a.m_hasAlgResults = true;
    a.m_temperatureC = -4.25;
    a.m_outerFocusPeakMicroSteps = -7;
    // Extreme values: a tiny double, both ends of the 32-bit range and a start time five hours
    // behind UTC.
    a.m_baselineNoise = 1e-300;
    a.m_innerFocusPeakMicroSteps = 2147483647;
    a.m_outerFocusPeakCounts = -2147483647 - 1;
    a.m_plateTypeIndex = 2;
    a.m_plateStatus = 9;
    a.m_plateTemperatureC = 36.6;
    a.m_startTime = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999), Qt::OffsetFromUTC, -3600 * 5);
    a.m_numTotalFailures = 4;
    a.m_numWellScanFailures = 2;
    a.m_numFocusFailures = 1;
    a.m_isExtendedScan = true;
    CFileWellResult b;
    const QString path = writeWithOurWriter(QStringLiteral("round.dxd"), {QStringLiteral("A: b")}, {a, b});
    CRawDataBinaryFile file;
    QVERIFY(file.open(path, CRawDataBinaryFile::Read));
    QStringList lines;
    CFileWellResult first;
    CFileWellResult second;
    QVERIFY(file.readResult(lines, first));
    QCOMPARE(lines, QStringList{QStringLiteral("line")});
    QVERIFY(file.readResult(lines, second));
    // The writer stores the checksum of the compressed blocks, so the expected records get the
    // same computation; b has two empty series.
    a.m_checksum = file.computeChecksum(CRawDataBinaryFile::compress(a.m_focusBins),
                                        CRawDataBinaryFile::compress(a.m_wellScanBins));
    b.m_checksum = file.computeChecksum(CRawDataBinaryFile::compress({}), CRawDataBinaryFile::compress({}));
    QString why;
    QVERIFY2(sameRecord(first, a, &why), qPrintable(why));
    QVERIFY2(sameRecord(second, b, &why), qPrintable(why));
    // QDateTime equality compares instants only, so the offset is checked on its own.
    QCOMPARE(first.m_startTime.offsetFromUtc(), -3600 * 5);

    // Each stored length is the record's size in bytes, its own 8 included.
    const QByteArray bytes = readAll(path);
    // header() builds the same bytes as the writer's header, so its size is the offset of the
    // first record.
    const qsizetype firstRecord = header({QStringLiteral("A: b")}).size();
    const qint64 length = qFromBigEndian<qint64>(bytes.constData() + firstRecord);
    const qint64 secondLength = qFromBigEndian<qint64>(bytes.constData() + firstRecord + length);
    // The two stored lengths cover exactly the rest of the file.
    QCOMPARE(firstRecord + length + secondLength, qint64(bytes.size()));
}

void tst_RawData::writeRefusals()
{
    const QString path = m_dir.filePath(QStringLiteral("refusals.dxd"));
    CRawDataBinaryFile file;
    QVERIFY(file.open(path, CRawDataBinaryFile::Write));
    // A record never starts the file.
    QVERIFY(!file.writeResult({}, CFileWellResult()));
    QCOMPARE(file.lastError(), int(CRawDataBinaryFile::NotWritable));
    QVERIFY(file.writeHeader({QStringLiteral("A: b")}));
    // A second header is refused too.
    QVERIFY(!file.writeHeader({QStringLiteral("A: b")}));
    QCOMPARE(file.lastError(), int(CRawDataBinaryFile::NotWritable));
    QStringList lines;
    CFileWellResult record;
    // A file open for writing cannot be read.
    QVERIFY(!file.readResult(lines, record));
    QCOMPARE(file.lastError(), int(CRawDataBinaryFile::NotReadable));
    file.close();

    // The path returned is non-empty once the zero-byte file is written.
    QVERIFY(write(QStringLiteral("empty.dxd"), QByteArray()).size() > 0);
    QVERIFY(file.open(m_dir.filePath(QStringLiteral("empty.dxd")), CRawDataBinaryFile::Append));
    // The zero-byte file opens for appending, but a record is refused, and so is the flush.
    QVERIFY(!file.writeResult({}, CFileWellResult()));
    QCOMPARE(file.lastError(), int(CRawDataBinaryFile::NotWritable));
    QVERIFY(!file.flush());
    QCOMPARE(file.lastError(), int(CRawDataBinaryFile::NotWritable));
}

void tst_RawData::appendMode()
{
    CFileWellResult first;
    first.m_wellNumber = 1;
    first.m_wellScanBins = {1, 2, 3};
    const QString path = writeWithOurWriter(QStringLiteral("append.dxd"), {QStringLiteral("A: b")}, {first});
    {
        CRawDataBinaryFile file;
        QVERIFY(file.open(path, CRawDataBinaryFile::Append));
        for (int well = 2; well <= 3; ++well) {
            CFileWellResult more;
            more.m_wellNumber = well;
            // Wells 2 and 3 get 200 and 300 bins, so the appended records differ in size.
            more.m_wellScanBins = QList<quint16>(well * 100, quint16(well));
            QVERIFY(file.writeResult({QStringLiteral("appended")}, more));
        }
    }
    CRawDataBinaryFile file;
    QVERIFY(file.open(path, CRawDataBinaryFile::Read));
    QStringList lines;
    CFileWellResult record;
    for (int well = 1; well <= 3; ++well) {
        QVERIFY(file.readResult(lines, record));
        QCOMPARE(record.m_wellNumber, well);
    }
    // After the loop the last record read is well 3, with its 300 bins and its own lines.
    QCOMPARE(record.m_wellScanBins, QList<quint16>(300, 3));
    QCOMPARE(lines, QStringList{QStringLiteral("appended")});
    // Skipping relies on the lengths alone.
    QVERIFY(file.readNthResult(2, lines, record));
    QCOMPARE(record.m_wellNumber, 3);
    // After the third record the next read ends with EndOfData.
    QVERIFY(!file.readResult(lines, record));
    QCOMPARE(file.lastError(), int(CRawDataBinaryFile::EndOfData));
}

void tst_RawData::toStringLine()
{
    CFileWellResult r;
    r.m_plateNumber = 1;
    r.m_wellNumber = 95;
    r.m_plateTypeIndex = -1;
    r.m_focusBinSizeMicroSeconds = 100;
    r.m_focusBins = {1, 2};
    r.m_wellScanBinSizeMicroSeconds = 10;
    r.m_wellScanBins = {1, 2, 3};
    r.m_hasAlgResults = true;
    r.m_baselineNoise = 0.1234567;
    r.m_outerFocusPeakMicroSteps = 5;
    r.m_innerFocusPeakMicroSteps = -6;
    r.m_temperatureC = 1234567.0;
    r.m_outerFocusPeakCounts = 7;
    r.m_plateStatus = 8;
    r.m_numTotalFailures = 9;
    r.m_startTime = QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC);
    r.m_plateTemperatureC = 37.5;
    r.m_numFocusFailures = 10;
    r.m_numWellScanFailures = 11;
    r.m_isExtendedScan = false;
    // Doubles print with six significant digits (0.1234567 gives 0.123457, 1234567.0 gives
    // 1.23457e+06), bools as 1 and 0, and series only as their sizes.
    QCOMPARE(r.toString(),
             QStringLiteral("FileWellResult: m_plateNumber = 1, m_wellNumber = 95, m_plateTypeIndex = -1, "
                            "m_focusBinSizeMicroSeconds = 100, m_focusBins size = 2, "
                            "m_wellScanBinSizeMicroSeconds = 10, m_wellScanBins size = 3, m_hasAlgResults = 1, "
                            "m_baselineNoise = 0.123457, m_outerFocusPeakMicroSteps = 5, "
                            "m_innerFocusPeakMicroSteps = -6, m_temperatureC = 1.23457e+06, "
                            "m_outerFocusPeakCounts = 7, m_plateStatus = 8, m_numTotalFailures = 9, "
                            "m_startTime = Sat Feb 3 04:05:06 2024 GMT, m_plateTemperatureC = 37.5, "
                            "m_numFocusFailures = 10, m_numWellScanFailures = 11, m_isExtendedScan = 0"));
}

void tst_RawData::statusMapping()
{
    CRawDataBinaryFile file;
    // Each status code maps to the error code given; 17 stands for a code outside 0 to 3.
    QCOMPARE(file.getErrorForStatusCode(0), 0);
    QCOMPARE(file.getErrorForStatusCode(1), 2);
    QCOMPARE(file.getErrorForStatusCode(2), 9);
    QCOMPARE(file.getErrorForStatusCode(3), 4);
    QCOMPARE(file.getErrorForStatusCode(17), 1);
}

void tst_RawData::hardening_data()
{
    // Each case gives file bytes, the error code the read ends with, and how many records read
    // before it.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("goodRecords");

    const QByteArray head = header({QStringLiteral("A: b")});
    const QByteArray good = encode(RawRecord());
    // Builds one record from a default RawRecord changed by the given lambda.
    const auto record = [](auto change) {
        RawRecord r;
        change(r);
        return encode(r);
    };
    QByteArray hugeHeader = head;
    // The header's strings take 4 + 40 bytes and the version 4 more, so the header's line count
    // sits at byte 48.
    qToBigEndian<quint32>(0xFFFFFFF0u, hugeHeader.data() + 48);
    QTest::newRow("header-line-count") << hugeHeader << 5 << 0;
    // An impossible line count in the second record: the first still reads.
    QTest::newRow("record-line-count") << head + good + record([](RawRecord &r) { r.lineCount = 0xFFFFFFF0u; })
                                       << 9 << 1;
    // A line count of 3000 with one line present runs past the file's bytes.
    QTest::newRow("record-line-count-past-bytes")
        << head + record([](RawRecord &r) { r.lineCount = 3000; }) << 9 << 0;
    // Lengths below 8 and exactly 8 cannot hold the record's fields.
    for (qint64 length : {0, 7, 8, -1}) {
        QTest::addRow("length-%lld", length) << head + good + record([length](RawRecord &r) { r.length = length; })
                                             << 9 << 1;
    }
    QTest::newRow("length-past-end") << head + record([&good](RawRecord &r) { r.length = good.size() + 1; }) << 9
                                     << 0;
    // A stated length that ends inside the fields; the good record after it is never reached.
    QTest::newRow("length-shorter-than-fields")
        << head + record([&good](RawRecord &r) { r.length = good.size() - 4; }) + good << 9 << 0;
    // A stated length 4 bytes past the fields, which then fail to line up with the good record
    // after it.
    QTest::newRow("length-longer-than-fields")
        << head + record([&good](RawRecord &r) { r.length = good.size() + 4; }) + good
        << 9 << 0;
    // Three bytes cannot hold whole 16-bit bins.
    QTest::newRow("odd-size") << head + record([](RawRecord &r) { r.wellScanBlock = qCompress(QByteArray(3, 'x')); })
                              << 9 << 0;
    QByteArray aboveCap = qCompress(QByteArray(16, '\0'));
    // Declares (1 << 25) + 2 bytes, two past the 1 << 25 bytes that blockVerdicts accepts.
    qToBigEndian<quint32>((1u << 25) + 2, aboveCap.data());
    QTest::newRow("size-above-cap") << head + record([&aboveCap](RawRecord &r) { r.focusBlock = aboveCap; }) << 9
                                    << 0;
    // 64 MiB of zeros compressed, declared as only 1000 bytes.
    QByteArray bomb = qCompress(QByteArray(64 * 1024 * 1024, '\0'), 9);
    qToBigEndian<quint32>(1000u, bomb.data());
    QTest::newRow("bomb") << head + record([&bomb](RawRecord &r) { r.wellScanBlock = bomb; }) << 9 << 0;
    // 200 bytes inflated but 100 declared, then 300 declared.
    QByteArray understated = qCompress(QByteArray(200, 'a'));
    qToBigEndian<quint32>(100u, understated.data());
    QTest::newRow("declared-below-inflated")
        << head + record([&understated](RawRecord &r) { r.wellScanBlock = understated; }) << 9 << 0;
    QByteArray overstated = qCompress(QByteArray(200, 'a'));
    qToBigEndian<quint32>(300u, overstated.data());
    QTest::newRow("declared-above-inflated")
        << head + record([&overstated](RawRecord &r) { r.wellScanBlock = overstated; }) << 9 << 0;
    // A zero size followed by extra bytes.
    QTest::newRow("garbage-after-size")
        << head + record([](RawRecord &r) { r.focusBlock = hexBytes("00000000 DEADBEEF"); }) << 9 << 0;
    // Two bytes, too short for the four-byte size prefix.
    QTest::newRow("two-byte-block") << head + record([](RawRecord &r) { r.focusBlock = hexBytes("0000"); }) << 9
                                    << 0;
    QTest::newRow("no-block") << head + record([](RawRecord &r) { r.wellScanBlock = QByteArray(); }) << 9 << 0;
    // A stream cut six bytes short of its end.
    QTest::newRow("damaged-stream")
        << head + record([](RawRecord &r) { r.wellScanBlock = qCompress(QByteArray(500, 'q')).chopped(6); }) << 9
        << 0;
    // Five stray bytes after a good record end the read with code 9, not a clean end.
    QTest::newRow("trailing-bytes") << head + good + QByteArray(5, '\0') << 9 << 1;
}

void tst_RawData::hardening()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(int, goodRecords);
    // Starts at -1 so the count must come from readAllRecords.
    int count = -1;
    QCOMPARE(readAllRecords(write(QStringLiteral("hard.dxd"), bytes), &count), code);
    QCOMPARE(count, goodRecords);
    // Skipping fails at the same record for a bad length.
    CRawDataBinaryFile file;
    // When open fails (the header case) there is nothing to skip through.
    if (file.open(m_dir.filePath(QStringLiteral("hard.dxd")), CRawDataBinaryFile::Read)) {
        QStringList lines;
        CFileWellResult record;
        // Asking for a record past the good ones must fail and return.
        QVERIFY(!file.readNthResult(goodRecords + 5, lines, record));
    }
}

void tst_RawData::blockVerdicts_data()
{
    // bins is the series length expected, or -1 where the block must be refused.
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("bins");
    const QList<quint16> series{1, 2, 65535, 0, 7};
    QTest::newRow("series") << qCompress(packBins(series), 4) << int(series.size());
    QTest::newRow("empty-series") << hexBytes("00000000") << 0;
    // 600000 bytes give 300000 bins.
    QTest::newRow("large-series") << qCompress(QByteArray(2 * 300000, '\x01'), 1) << 300000;
    QTest::newRow("no-bytes") << QByteArray() << -1;
    QTest::newRow("two-bytes") << hexBytes("0000") << -1;
    // A zero size followed by one more byte.
    QTest::newRow("zero-size-then-garbage") << hexBytes("00000000 78") << -1;
    QTest::newRow("odd-size") << qCompress(QByteArray(3, 'x')) << -1;
    QByteArray aboveCap = qCompress(QByteArray(16, '\0'));
    qToBigEndian<quint32>((1u << 25) + 2, aboveCap.data());
    QTest::newRow("above-cap") << aboveCap << -1;
    // Exactly 1 << 25 bytes, accepted as 1 << 24 bins.
    QByteArray atCap = qCompress(QByteArray(1 << 25, '\0'), 9);
    QTest::newRow("at-cap") << atCap << (1 << 24);
    QByteArray bomb = qCompress(QByteArray(64 * 1024 * 1024, '\0'), 9);
    qToBigEndian<quint32>(1000u, bomb.data());
    QTest::newRow("bomb") << bomb << -1;
    QByteArray below = qCompress(QByteArray(200, 'a'));
    qToBigEndian<quint32>(100u, below.data());
    QTest::newRow("declared-below") << below << -1;
    QByteArray above = qCompress(QByteArray(200, 'a'));
    qToBigEndian<quint32>(300u, above.data());
    QTest::newRow("declared-above") << above << -1;
    QTest::newRow("cut-stream") << qCompress(QByteArray(5000, 'q')).chopped(5) << -1;
    QByteArray flipped = qCompress(QByteArray(5000, 'q'));
    // Byte 8 lies past the four-byte size and the two-byte zlib header, inside the compressed
    // data.
    flipped[8] = char(flipped.at(8) ^ 0x40);
    QTest::newRow("damaged-stream") << flipped << -1;
}

// Whether a series block is accepted, and the check that keeps nothing
// agrees with the one that inflates.
void tst_RawData::blockVerdicts()
{
    QFETCH(QByteArray, block);
    QFETCH(int, bins);
    // The preset value must be cleared whether the block is accepted or not.
    QList<quint16> values{42};
    QCOMPARE(CRawDataBinaryFile::uncompress(block, values), bins >= 0);
    QCOMPARE(CRawDataBinaryFile::validBlock(block), bins >= 0);
    // A refused block leaves no values, as qMax(-1, 0) = 0.
    QCOMPARE(int(values.size()), qMax(bins, 0));
    if (bins >= 0)
        QCOMPARE(packBins(values), qUncompress(block));
}

void tst_RawData::truncationEverywhere()
{
    QList<CFileWellResult> records;
    for (int i = 0; i < 3; ++i) {
        CFileWellResult r;
        r.m_wellNumber = i;
        // Wells 0 to 2 with 50, 51 and 52 bins, so the records differ in size.
        r.m_wellScanBins = QList<quint16>(50 + i, quint16(i));
        records << r;
    }
    const QString path = writeWithOurWriter(QStringLiteral("whole.dxd"), {QStringLiteral("A: b")}, records);
    const QByteArray bytes = readAll(path);
    const qsizetype first = header({QStringLiteral("A: b")}).size();
    QList<qsizetype> boundaries{first};
    // Adds each record's stored length to find the next start, ending at the file size.
    for (int i = 0; i < 3; ++i)
        boundaries << boundaries.last() + qFromBigEndian<qint64>(bytes.constData() + boundaries.last());
    QCOMPARE(boundaries.last(), bytes.size());
    // Cuts the file at every byte from the end of the header to one short of the full size.
    for (qsizetype cut = first; cut < bytes.size(); ++cut) {
        int count = 0;
        const int code = readAllRecords(write(QStringLiteral("cut.dxd"), bytes.left(cut)), &count);
        // Whole records before the cut: the boundaries at or below the cut, minus one for the
        // header's end; cut = first gives 0.
        const int complete = int(std::upper_bound(boundaries.begin(), boundaries.end(), cut) - boundaries.begin()) - 1;
        QCOMPARE(count, complete);
        // A cut on a record boundary ends cleanly with code 2; any other cut ends with 9.
        QCOMPARE(code, boundaries.contains(cut) ? 2 : 9);
    }
}

void tst_RawData::byteFlips()
{
    QList<CFileWellResult> records;
    for (int i = 0; i < 2; ++i) {
        CFileWellResult r;
        r.m_wellNumber = i;
        r.m_startTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        r.m_wellScanBins = QList<quint16>(40, quint16(i + 1));
        r.m_focusBins = {7, 8, 9};
        records << r;
    }
    const QByteArray bytes =
        readAll(writeWithOurWriter(QStringLiteral("flip_base.dxd"), {QStringLiteral("A: b")}, records));
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        // Every byte is flipped in its low bit, its high bit and all its bits, one at a time.
        for (char mask : {char(0x01), char(0x80), char(0xFF)}) {
            QByteArray flipped = bytes;
            flipped[at] = char(flipped.at(at) ^ mask);
            const QString path = write(QStringLiteral("flip.dxd"), flipped);
            CRawDataBinaryFile file;
            if (!file.open(path, CRawDataBinaryFile::Read)) {
                // A failed open must leave an error code from 1 to 9.
                QVERIFY(file.lastError() >= 1 && file.lastError() <= 9);
                continue;
            }
            QStringList lines;
            CFileWellResult record;
            int read = 0;
            while (file.readResult(lines, record))
                QVERIFY(++read <= 2);
            QVERIFY(file.lastError() >= 2 && file.lastError() <= 9);
            QVERIFY(file.goto1stResult());
            int skipped = 0;
            // Skipping stays bounded by the record count too.
            while (file.skipResult())
                QVERIFY(++skipped <= 2);
            // Its result is not checked: it need only return.
            file.readNthResult(1, lines, record);
        }
    }
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this file.
QTEST_GUILESS_MAIN(tst_RawData)
#include "tst_rawdata.moc"
