#include "BinaryFileFormat.h"

#include <QBuffer>
#include <QColor>
#include <QDataStream>
#include <QDateTime>
#include <QTest>

namespace BFF = BinaryFileFormat;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

class tst_BinaryFile : public QObject
{
    Q_OBJECT

private slots:
    void checksum_data();
    void checksum();
    void wireTypes_data();
    void wireTypes();
    void readValuesRefuses_data();
    void readValuesRefuses();
};

void tst_BinaryFile::checksum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("expected");
    QTest::newRow("digits") << QByteArray("123456789") << 0x906E;
    QTest::newRow("four-zero-bytes") << QByteArray(4, '\0') << 0xFCDE;
    // Record 28 with a null path (FF FF FF FF) and with an empty one.
    QTest::newRow("null-path") << hex("00000001 0000000A 00 FFFFFFFF") << 0x395B;
    QTest::newRow("empty-path") << hex("00000001 0000000A 00 00000000") << 0xCAC2;
}

void tst_BinaryFile::checksum()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, expected);
    QCOMPARE(BFF::checksum(bytes), quint16(expected));
}

void tst_BinaryFile::wireTypes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("wireType");
    QTest::newRow("invalid") << QVariant() << 0;
    QTest::newRow("bool") << QVariant(true) << 1;
    QTest::newRow("int") << QVariant(7) << 2;
    QTest::newRow("long-long") << QVariant(qlonglong(1) << 40) << 4;
    QTest::newRow("double") << QVariant(2.5) << 6;
    QTest::newRow("string") << QVariant(QStringLiteral("x")) << 10;
    QTest::newRow("string-list") << QVariant(QStringList{QStringLiteral("a")}) << 11;
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC)) << 16;
    // Qt 5's id: at this stream version Qt maps its own id to it.
    QTest::newRow("color") << QVariant(QColor(Qt::red)) << 67;
}

// What the writer's check assumes a value carries on the wire is what Qt writes.
void tst_BinaryFile::wireTypes()
{
    QFETCH(QVariant, value);
    QFETCH(int, wireType);
    QCOMPARE(BFF::wireTypeOf(value), qint64(wireType));

    bool ok = false;
    const QByteArray bytes = BFF::serializeValues({value}, &ok);
    QVERIFY(ok);
    QDataStream stream(bytes);
    stream.setVersion(BFF::STREAM_VERSION);
    qint32 count = 0;
    quint32 type = 0;
    stream >> count >> type;
    QCOMPARE(count, 1);
    QCOMPARE(type, quint32(wireType));

    // And the reader takes it back, equal.
    QList<QVariant> values;
    QDataStream in(bytes);
    in.setVersion(BFF::STREAM_VERSION);
    QVERIFY(BFF::readValues(in, 9999, 0, values));
    QCOMPARE(values.size(), 1);
    QCOMPARE(values.first(), value);
    QVERIFY(in.atEnd());
}

void tst_BinaryFile::readValuesRefuses_data()
{
    QTest::addColumn<int>("recordId");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("empty-record") << 999 << hex("00000000") << true;
    QTest::newRow("no-count") << 999 << hex("0000") << false;
    QTest::newRow("negative-count") << 0 << hex("FFFFFFFF") << false;
    QTest::newRow("count-beyond-bytes") << 0 << hex("7FFFFFFF 0000000A 00 FFFFFFFF") << false;
    QTest::newRow("string-ok") << 0 << hex("00000001 0000000A 00 00000002 0041") << true;
    QTest::newRow("odd-string-bytes") << 0 << hex("00000001 0000000A 00 00000001 00") << false;
    QTest::newRow("int-where-string") << 0 << hex("00000001 00000002 00 00000005") << false;
    QTest::newRow("end-record-with-value") << 999 << hex("00000001 00000002 00 00000005") << false;
    QTest::newRow("user-type") << 0 << hex("00000001 00000400 00 00000004 466F6F00") << false;
    QTest::newRow("unknown-record-user-type") << 77 << hex("00000001 00000400 00 00000004 466F6F00") << false;
    QTest::newRow("unknown-record-int") << 77 << hex("00000001 00000002 00 00000005") << true;
    QTest::newRow("string-list-ok") << 22
        << hex("00000004 00000002 00 00000001 0000000A 00 00000002 004B 00000002 00 00000000"
               " 0000000B 00 00000001 00000002 0056")
        << true;
    QTest::newRow("string-list-huge-count") << 22
        << hex("00000004 00000002 00 00000001 0000000A 00 00000002 004B 00000002 00 00000000"
               " 0000000B 00 7FFFFFFF 00000002 0056")
        << false;
    QTest::newRow("truncated-value") << 9 << hex("00000003 00000002 00 00000000 00000002 00 00000000 00000006 00 3FF0")
                                     << false;
    QTest::newRow("invalid-audit-before") << 23
        << hex("00000009 00000002 00 00000001"
               " 0000000A 00 FFFFFFFF"                    // user
               " 00000010 00 0000000000000000 FFFFFFFF 01" // time
               " 0000000A 00 FFFFFFFF 0000000A 00 FFFFFFFF" // entity, description
               " 00000000 01"                             // before: invalid
               " 00000006 00 3FF0000000000000"            // after: 1.0
               " 0000000A 00 FFFFFFFF 00000001 00 01")     // host, signature
        << true;
    QTest::newRow("invalid-value-outside-audit") << 28 << hex("00000001 00000000 01") << false;
}

void tst_BinaryFile::readValuesRefuses()
{
    QFETCH(int, recordId);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    QDataStream stream(bytes);
    stream.setVersion(BFF::STREAM_VERSION);
    QList<QVariant> values;
    QCOMPARE(BFF::readValues(stream, recordId, 0, values), accepted);
    if (accepted)
        QVERIFY(stream.atEnd());
}

QTEST_GUILESS_MAIN(tst_BinaryFile)
#include "tst_binaryfile.moc"
