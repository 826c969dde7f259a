#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

class CTest;
class QDataStream;
class QIODevice;

// Writes a test as the application's results or template file onto a
// device it does not own: a fixed header, a checksummed header block, then
// checksummed records of value lists, ended by the end record. Made for one
// save and then dropped.
//
// A save fails, and the bytes written must be thrown away, when the device
// does not open, the stream reports an error or a value has a type the
// reader would refuse (Qt writes such a value without reporting anything).
class BinaryFileWriter : public QObject
{
    Q_OBJECT

public:
    static const quint32 MAGIC_NUMBER;
    static const qint8 VERSION;

    explicit BinaryFileWriter(QIODevice *device, QObject *parent = nullptr);
    ~BinaryFileWriter() override;

    // results false leaves the measured values of the wells out (a
    // template). The device must be empty; it is opened here and left open.
    bool save(CTest *test, bool results);
    QString lastError() const;

    void writeTestInfo(QDataStream &stream, CTest *test) const;
    void writeAuditTrail(QDataStream &stream, CTest *test) const;
    void writeAnalyteData(QDataStream &stream, CTest *test) const;
    void writePlateData(QDataStream &stream, CTest *test) const;
    void writeWellData(QDataStream &stream, CTest *test, bool results) const;
    void writeExperimentData(QDataStream &stream, CTest *test) const;
    void writeEndOfFile(QDataStream &stream) const;

    // Length in bytes and checksum of the count and values as written.
    QPair<int, quint16> calculateSizeAndCrc(const QList<QVariant> &values) const;
    // Size, id, count, values and checksum. A value the reader would refuse
    // sets the stream's status to WriteFailed and writes nothing.
    void writeListRecord(QDataStream &stream, unsigned int id, const QList<QVariant> &values) const;

private:
    QIODevice *m_device;
    // The analyte count of the file being written: record 21's layout
    // depends on it.
    int m_analyteCount = 0;
    mutable QString m_lastError;
};
