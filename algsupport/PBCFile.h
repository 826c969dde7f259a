#pragma once

#include "algsupport_global.h"

#include <QList>
#include <QString>

// The photon-count bins of one well scan as read from a legacy ".pbc" raw
// file by Utils::ParsePbcFile.
class ALGSUPPORT_EXPORT PBCFile
{
public:
    virtual ~PBCFile();

    // Bins of the 4-byte records from dataStart on; the last two bytes of the
    // file and a trailing partial record belong to none.
    void setSampleBins(QList<unsigned char> &bytes, int dataStart);
    QList<unsigned short> &getSampleBins();
    QString getComments();

private:
    QString m_comments;
    QList<unsigned short> m_sampleBins;
};
