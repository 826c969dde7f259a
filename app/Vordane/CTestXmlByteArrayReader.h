#pragma once

#include "CTestXmlReader.h"

#include <QByteArray>
#include <QString>

// Reads the test XML document from bytes: plain XML, or the qCompress form
// of the instrument's template (.dxt) and results (.dxr) files, a four-byte
// big-endian length of the uncompressed data followed by a zlib stream.
// Bytes that do not uncompress leave an empty document, which load refuses.
class CTestXmlByteArrayReader : public CTestXmlReader
{
public:
    // The most that compressed bytes may announce: uncompressing allocates
    // the announced size before it reads anything.
    static constexpr quint32 MAX_UNCOMPRESSED_SIZE = 256u * 1024u * 1024u;

    CTestXmlByteArrayReader(const QByteArray &document, bool plain);
    ~CTestXmlByteArrayReader() override;

protected:
    QXmlStreamReader *createReader() const override;

private:
    QByteArray m_document;
    // Why compressed bytes gave no document.
    QString m_refusal;
};
