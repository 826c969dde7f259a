#pragma once

#include "ResultsFactory.h"

#include <QList>
#include <QString>
#include <QVariant>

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
};
