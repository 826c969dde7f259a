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
    // The most a compressed document may announce or uncompress to: the
    // bytes come from outside, and a few kilobytes of zlib stream can claim
    // or expand to gigabytes.
    static constexpr quint32 MAX_UNCOMPRESSED_SIZE = 256u * 1024u * 1024u;

    // maxUncompressedSize lowers the bound (tests use a small one).
    CTestXmlByteArrayReader(const QByteArray &document, bool plain,
                            quint32 maxUncompressedSize = MAX_UNCOMPRESSED_SIZE);
    ~CTestXmlByteArrayReader() override;

protected:
    QXmlStreamReader *createReader() const override;

private:
    // Inflates the qCompress form, never holding more than maxSize bytes.
    // Unlike qUncompress it does not allocate the announced size up front,
    // nor grow without bound when the announcement is too small.
    static bool uncompress(const QByteArray &packed, quint32 maxSize, QByteArray &document, QString &error);

    QByteArray m_document;
    // Why compressed bytes gave no document.
    QString m_refusal;
};
