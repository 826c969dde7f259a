#pragma once

#include "ResultsFactory.h"

#include <QList>
#include <QString>
#include <QVariant>

class QDataStream;

// The importer of the application's own results and template files. Reads
// the whole file through the security policy, checks the header and every
// record against its checksum and its layout (counts, indices and value
// types are outside input), and fills a new test through the managers'
// ordinary operations. A damaged or hostile file gives a null result and
// corruptFileErrorMsg(); nothing half-read is handed out. It cannot be
// cancelled and reports no progress.
class BinaryResultsFactory : public ResultsFactory
{
    Q_OBJECT

public:
    BinaryResultsFactory();
    ~BinaryResultsFactory() override;

    void extractResults(const QUrl &url) override;

    // Serialises the count and values as the writer does and compares their
    // checksum with the stored one, as unsigned 16-bit values.
    static bool validChecksum(const QList<QVariant> &values, unsigned short checksum);
    QString corruptFileErrorMsg() const;

public slots:
    void cancel() override;

private:
    struct FileHeader;
    enum class ReadOutcome {
        Loaded,
        // Not one of our files: no text of its own.
        NotOurs,
        Corrupt
    };

    // The fixed header and the header block, checked against its checksum
    // and the item caps; leaves the stream at the first record.
    ReadOutcome readHeader(QDataStream &stream, const QByteArray &bytes, FileHeader &header) const;
    // Every record up to the end record, checked against its checksum, its
    // layout and the writer's order, and applied to the test; records it
    // skips become warnings.
    ReadOutcome readRecords(QDataStream &stream, const QByteArray &bytes, const FileHeader &header, CTest *test,
                            const QUrl &url);
};
