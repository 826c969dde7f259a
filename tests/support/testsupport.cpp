/*
 * Test helpers: loading JSON fixtures so that a bad file fails the running test, comparing reals
 * and computing reference statistics apart from the libraries, making signed configuration copies
 * through the signing routine in process, finding log and data files, a salted MD5 reference
 * digest, capturing what a C stream writes, reading CPU time, and running command-line tools. The
 * functions keep no state between calls. Only StreamCapture holds state: a redirected file
 * descriptor, which its finish() or its destructor puts back.
 */
#include "testsupport.h"

#include "algpasscode.h"
#include "ConfigSignature.h"
#include "BuildPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTemporaryDir>

#include <cmath>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace TestSupport {

// The checks run in order, so each bad file gets one reason: unreadable, then blank (checked
// before the parse error, so blank text gets its own reason), then not JSON, then not an object or
// the empty object {}.
QJsonObject loadJsonFixture(const QString &path)
{
    QFile file(path);
    QString problem;
    QJsonObject root;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot be read: ") + file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (bytes.trimmed().isEmpty())
            problem = QStringLiteral("is empty");
        else if (error.error != QJsonParseError::NoError)
            problem = QStringLiteral("is not JSON: ") + error.errorString();
        else if (!document.isObject() || document.object().isEmpty())
            problem = QStringLiteral("holds no JSON object");
        else
            root = document.object();
    }
    // QTest::qFail records the failure but does not leave the calling test, so the caller goes on
    // with the empty root.
    if (!problem.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("fixture %1 %2").arg(path, problem)), __FILE__, __LINE__);
    return root;
}

bool fuzzyCompare(double actual, double expected, double relTol, double absTol, QString *message)
{
    if (std::isnan(expected) && std::isnan(actual))
        return true;
    const double diff = std::fabs(actual - expected);
    const bool ok = diff <= absTol || diff <= relTol * std::fabs(expected);
    if (!ok && message)
        *message = QStringLiteral("expected %1, actual %2, difference %3")
                       .arg(expected, 0, 'g', 17).arg(actual, 0, 'g', 17).arg(diff, 0, 'g', 6);
    return ok;
}

// An empty list gives 0 divided by 0, which is NaN.
double mean(const QList<double> &values)
{
    double sum = 0;
    for (double x : values)
        sum += x;
    return sum / values.size();
}

// A single value makes the denominator 0, and the result is NaN.
double sampleSd(const QList<double> &values)
{
    const double m = mean(values);
    double ss = 0;
    for (double x : values)
        ss += (x - m) * (x - m);
    return std::sqrt(ss / (values.size() - 1));
}

// y must be at least as long as x, since only x's size bounds the loops. Example: x {0,1,2} and y
// {1,3,5} give means 1 and 3, Sxx 2 and Sxy 4, so the slope 4/(2 + 1e-7) is just under 2 and the
// intercept just over 1. When every x is equal, Sxx and Sxy are 0, and the 1e-7 makes the slope 0
// rather than 0/0.
Line leastSquaresLine(const QList<double> &x, const QList<double> &y)
{
    double mx = 0, my = 0;
    for (qsizetype i = 0; i < x.size(); ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= x.size();
    my /= y.size();
    double sxx = 0, sxy = 0;
    for (qsizetype i = 0; i < x.size(); ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    const double slope = sxy / (sxx + 1e-7);
    return {my - slope * mx, slope};
}

QString algsignPath()
{
    return BuildPaths::targetFile("algsign");
}

QString testDataPath(const QString &relativePath)
{
    return BuildPaths::sourcePath(QStringLiteral("tests/data")) + relativePath;
}

bool signConfig(const QString &configPath, QString *error)
{
    // In process, through the tool's own routine: a child process per
    // signature would be slow, and ThreadSanitizer refuses forks.
    QString reason;
    if (ConfigSignature::signFile(configPath, &reason))
        return true;
    if (error)
        *error = QStringLiteral("signing %1 failed: %2").arg(configPath, reason);
    return false;
}

QString signedConfigCopy(const QString &fixturePath, const QTemporaryDir &dir, const QString &fileName,
                         QString *error)
{
    const QString name = fileName.isEmpty() ? QFileInfo(fixturePath).fileName() : fileName;
    const QString target = QDir(dir.path()).filePath(name);
    // An earlier file of that name is removed first, because QFile::copy does not overwrite.
    QFile::remove(target);
    if (!QFile::copy(fixturePath, target)) {
        if (error)
            *error = QStringLiteral("cannot copy %1 to %2").arg(fixturePath, target);
        return QString();
    }
    // Owner read-write, so signing in place can rewrite the copy whatever permissions the fixture
    // had.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return signConfig(target, error) ? target : QString();
}

bool writeSignedConfig(const QString &path, const QJsonObject &root, QString *error)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    out.write(QJsonDocument(root).toJson());
    out.close();
    return signConfig(path, error);
}

// A key "A/B" sets B inside the object A, which starts empty when missing; only the first two
// segments are used. The group is taken out as a copy, changed and stored back, because toObject()
// returns a copy.
QJsonObject editedConfig(QJsonObject root, const QVariantMap &edits)
{
    for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
        const QStringList path = it.key().split(QLatin1Char('/'));
        if (path.size() == 1) {
            root[path[0]] = QJsonValue::fromVariant(it.value());
        } else {
            QJsonObject group = root[path[0]].toObject();
            group[path[1]] = QJsonValue::fromVariant(it.value());
            root[path[0]] = group;
        }
    }
    return root;
}

QString appLogsDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Logs/");
}

QString soleLogPath(const QString &pattern)
{
    const QString dir = appLogsDir();
    const QStringList logs = QDir(dir).entryList({pattern}, QDir::Files);
    // appLogsDir() ends in '/', so the folder and the name join into a full path.
    return logs.size() == 1 ? dir + logs.first() : QString();
}

// Files come in the file system's order, so when several match, the one returned is the last the
// iterator yields. Hidden files are searched too.
QString findLogBelow(const QString &folder, const QString &excludedSuffix)
{
    QString found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Judged below folder: the temporary folder itself may lie in a
        // folder named "Logs".
        const QStringList folders = QFileInfo(QDir(folder).relativeFilePath(path)).path().split(QLatin1Char('/'));
        if (folders.contains(QLatin1String("Logs")) && (excludedSuffix.isEmpty() || !path.endsWith(excludedSuffix)))
            found = path;
    }
    return found;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fileTextFrom(const QString &path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    file.seek(offset);
    return QString::fromUtf8(file.readAll());
}

QByteArray saltedMd5Hex(const QByteArray &bytes)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(bytes);
    hash.addData(QByteArrayView(QUORIN_ALG_PASSCODE_TEXT));
    return hash.result().toHex();
}

StreamCapture::StreamCapture(FILE *stream)
    : m_stream(stream)
{
    // Flushes first so that text still buffered reaches the old destination. It then keeps a
    // duplicate of the stream's descriptor and points that descriptor at the temporary file. When
    // the file cannot be opened, nothing is redirected and m_savedFd stays -1.
    std::fflush(m_stream);
    if (!m_file.open())
        return;
    m_savedFd = ::dup(::fileno(m_stream));
    ::dup2(m_file.handle(), ::fileno(m_stream));
}

StreamCapture::~StreamCapture()
{
    finish();
}

// Flushes so the C library's buffer reaches the file, then restores the saved descriptor and
// closes the duplicate. Setting m_savedFd to -1 makes a second call, such as the destructor's
// after an explicit finish(), return empty and leave the stream alone.
QByteArray StreamCapture::finish()
{
    if (m_savedFd < 0)
        return QByteArray();
    std::fflush(m_stream);
    ::dup2(m_savedFd, ::fileno(m_stream));
    ::close(m_savedFd);
    m_savedFd = -1;
    // Reads from the start, because the output went in through the descriptor and not through
    // m_file.
    m_file.seek(0);
    return m_file.readAll();
}

namespace {

qint64 cpuUs(clockid_t clock)
{
    timespec now{};
    if (clock_gettime(clock, &now) != 0)
        return -1;
    // The nanoseconds are truncated to microseconds: 2 s and 1,500 ns give 2,000,001. The function
    // gives -1 when the clock cannot be read.
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

qint64 threadCpuUs()
{
    return cpuUs(CLOCK_THREAD_CPUTIME_ID);
}

qint64 processCpuUs()
{
    return cpuUs(CLOCK_PROCESS_CPUTIME_ID);
}

qint64 childrenCpuUs()
{
    rusage usage{};
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0)
        return -1;
    const auto us = [](const timeval &t) { return qint64(t.tv_sec) * 1000000 + t.tv_usec; };
    // User time plus system time of the children, in microseconds.
    return us(usage.ru_utime) + us(usage.ru_stime);
}

bool runProgram(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.start(program, arguments);
    // No timeout, so it waits for as long as the program runs. A program that cannot start also
    // makes waitForFinished return false. Standard error is not returned, and output is written
    // only on success.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    *output = process.readAllStandardOutput();
    return true;
}

int pdfImageCount(const QString &path)
{
    QByteArray listing;
    if (!runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}, &listing))
        return -1;
    int images = 0;
    for (const QByteArray &line : listing.split('\n')) {
        // simplified() collapses the column padding, so the third field is the listing's type
        // column. Only rows typed image count; other types, such as masks, and the heading rows do
        // not.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 2 && fields.at(2) == "image")
            ++images;
    }
    return images;
}

} // namespace TestSupport
