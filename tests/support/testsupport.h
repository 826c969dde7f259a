#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <cstdio>

class QTemporaryDir;

namespace TestSupport {

// Compares two reals with a relative and an absolute tolerance; on failure
// the message names expected, actual and the difference.
bool fuzzyCompare(double actual, double expected, double relTol, double absTol, QString *message);

// The build's signing tool.
QString algsignPath();

// Signs a configuration in place with the build's signing tool (the
// passcode is a build setting). False, with the tool's message, on failure.
bool signConfig(const QString &configPath, QString *error = nullptr);

// Copies a fixture configuration into dir, under fileName or its own name,
// and signs the copy there. The copied path, or empty on failure.
QString signedConfigCopy(const QString &fixturePath, const QTemporaryDir &dir,
                         const QString &fileName = QString(), QString *error = nullptr);

// Reference digest, independent of the library: MD5 of bytes followed by the
// build's passcode, as 32 lower-case hex digits.
QByteArray saltedMd5Hex(const QByteArray &bytes);

// Redirects a C stream (stdout or stderr) into a temporary file until
// finish(), which restores the stream and returns what was written.
class StreamCapture
{
public:
    explicit StreamCapture(FILE *stream);
    ~StreamCapture();
    QByteArray finish();

private:
    FILE *m_stream;
    int m_savedFd = -1;
    QTemporaryFile m_file;
};

} // namespace TestSupport

// QVERIFY-style check that prints expected, actual and difference.
#define QUORIN_COMPARE_NUM(actual, expected, relTol, absTol) \
    do { \
        QString quorinMsg_; \
        if (!TestSupport::fuzzyCompare((actual), (expected), (relTol), (absTol), &quorinMsg_)) \
            QFAIL(qPrintable(quorinMsg_)); \
    } while (false)
