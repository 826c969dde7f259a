#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QVariant>
#include <QtGlobal>

class QDataStream;

// What the application's results and template files share between their
// writer and their reader: the stream version, the record ids, the checksum
// and which value types each record may hold. The writer refuses to write
// what the reader would refuse to read.
namespace BinaryFileFormat {

// QDataStream::Qt_5_6: the files were defined with it, so values take its
// forms (and Qt 5's type ids inside a QVariant).
constexpr int STREAM_VERSION = 17;

enum RecordId : qint32 {
    AnalyteNames = 0,
    AnalyteUnits = 1,
    AnalyteMarkerNumbers = 2,
    PlateNames = 3,
    PlateCreators = 4,
    PlateCreationTimes = 5,
    PlateDescriptions = 6,
    PlateWellCounts = 7,
    Group = 8,
    Responses = 9,
    ExpectedConcentrations = 10,
    DilutionFactors = 11,
    SampleIds = 12,
    Unused = 13,
    RawSignalValues = 14,
    OutlierFlags = 15,
    OutlierReasons = 16,
    ExperimentNames = 17,
    ExperimentCreators = 18,
    ExperimentCreationTimes = 19,
    ExperimentDescriptions = 20,
    StandardCurve = 21,
    DataFileHeader = 22,
    AuditTrail = 23,
    RunStatuses = 24,
    QuadrantNames = 25,
    ExperimentTypes = 26,
    AnalytePrecisions = 27,
    DataFilePath = 28,
    ExecutedOn = 29,
    ExecutedBy = 30,
    SerialNumber = 31,
    InstrumentVersion = 32,
    AnalysisVersion = 33,
    AnalyteOriginalNames = 34,
    EndOfFile = 999
};

// The type id a value carries on the wire at STREAM_VERSION (Qt 5's
// numbering: a colour is 67 there, not Qt 6's id).
enum WireType : quint32 {
    InvalidType = 0,
    BoolType = 1,
    IntType = 2,
    LongLongType = 4,
    DoubleType = 6,
    StringType = 10,
    StringListType = 11,
    DateTimeType = 16,
    ColorType = 67
};

// Values per record in one audit entry of record 23, and one header item of record 22.
constexpr int AUDIT_ENTRY_VALUES = 8;
constexpr int HEADER_ITEM_VALUES = 3;

// The smallest value on the wire: a type id and the null flag.
constexpr int MIN_VALUE_BYTES = 5;

// CRC-16 of ISO 3309 (qChecksum's Qt::ChecksumIso3309); an unsigned
// 16-bit value even where it is stored in a signed field.
quint16 checksum(QByteArrayView bytes);

// The wire type of a value, or -1 for a type the format does not hold.
qint64 wireTypeOf(const QVariant &value);

// Whether the value at the position of a record may carry the type. The
// values before it decide for the records whose layout depends on an
// earlier value (the sample groups of record 21); analyteCount is the
// file's number of analytes (one fit option each in record 21).
bool allowsType(qint32 recordId, int position, const QList<QVariant> &before, int analyteCount,
                quint32 wireType);

// Every value has a type the record allows at its position.
bool allowsValues(qint32 recordId, const QList<QVariant> &values, int analyteCount);

// Count and values as a record holds them; ok is false when the stream
// reported an error.
QByteArray serializeValues(const QList<QVariant> &values, bool *ok = nullptr);

// Reads a record's count and values from the stream's position. Refuses,
// before Qt reads anything, a count the bytes left cannot hold, a value
// whose type the record does not allow at its position and a string list
// whose count the bytes left cannot hold; then refuses whatever Qt fails to
// read. The stream must be over a random-access device.
bool readValues(QDataStream &stream, qint32 recordId, int analyteCount, QList<QVariant> &values);

} // namespace BinaryFileFormat
