#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QTemporaryFile>

#include <cstdio>

class QTemporaryDir;

namespace TestSupport {

// Compares two reals with a relative and an absolute tolerance; on failure
// the message names expected, actual and the difference.
bool fuzzyCompare(double actual, double expected, double relTol, double absTol, QString *message);

// The mean of the values.
double mean(const QList<double> &values);

// The sample standard deviation (n - 1 in the denominator).
double sampleSd(const QList<double> &values);

// A least-squares line with the libraries' 1e-7 added to Sxx, written out
// independently of their line fit.
struct Line {
    double intercept;
    double slope;
};
Line leastSquaresLine(const QList<double> &x, const QList<double> &y);

// The root object of a JSON fixture. A file that is missing, empty or not a
// JSON object fails the running test (naming the file and why) and gives an
// empty object, so a lost fixture can never pass as a table of no rows.
QJsonObject loadJsonFixture(const QString &path);

// The build's signing tool, for the test of the tool itself.
QString algsignPath();

// The fixtures folder (tests/data) followed by relativePath ("/area/file").
// Known here only, so the tests' own sources carry no path of this tree.
QString testDataPath(const QString &relativePath);

// Signs a configuration in place, in process, with the signing tool's own
// routine (the passcode is a build setting). False, with the reason, on failure.
bool signConfig(const QString &configPath, QString *error = nullptr);

// Copies a fixture configuration into dir, under fileName or its own name,
// and signs the copy there. The copied path, or empty on failure.
QString signedConfigCopy(const QString &fixturePath, const QTemporaryDir &dir,
                         const QString &fileName = QString(), QString *error = nullptr);

// Writes root as a configuration file at path and signs it there. False,
// with the message, on failure.
bool writeSignedConfig(const QString &path, const QJsonObject &root, QString *error = nullptr);

// The configuration with some values changed: a key "Group/Key" sets a value
// inside a group, any other key a top-level value.
QJsonObject editedConfig(QJsonObject root, const QVariantMap &edits);

// The folder the libraries write their logs to (below HOME in test mode).
QString appLogsDir();

// The one file in appLogsDir() whose name matches the wildcard pattern;
// empty when there is none or more than one.
QString soleLogPath(const QString &pattern);

// The last file found below folder inside a "Logs" folder whose name does
// not end in excludedSuffix (when given); empty when there is none.
QString findLogBelow(const QString &folder, const QString &excludedSuffix = QString());

// A file's text (UTF-8) from the byte offset on; empty when it cannot be read.
QString fileTextFrom(const QString &path, qint64 offset = 0);

// The file's bytes; empty when it cannot be read.
QByteArray fileBytes(const QString &path);

// Reference digest, independent of the library: MD5 of bytes followed by the
// build's passcode, as 32 lower-case hex digits.
QByteArray saltedMd5Hex(const QByteArray &bytes);

// CPU time in microseconds: of the calling thread, of this process (all its
// threads), and of its children that have ended and been waited for. A busy
// machine stretches the wall clock, not these: tests bound work by them.
qint64 threadCpuUs();
qint64 processCpuUs();
qint64 childrenCpuUs();

// Runs a tool (pdftotext, pdfinfo...) to its end and gives its standard
// output; false when it could not start, crashed or exited non-zero.
bool runProgram(const QString &program, const QStringList &arguments, QByteArray *output);

// The pictures of a PDF file as pdfimages lists them (their masks not
// counted); -1 when the tool failed.
int pdfImageCount(const QString &path);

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
