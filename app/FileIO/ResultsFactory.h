#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>

class CInstrumentConfigurationFile;
class CTest;
class CUserConfigurationFile;
class SecurityPolicy;

// Base of every importer that turns a file into a new test. The caller gives
// it the policy and settings the new test is to share, runs extractResults
// once (on a pool thread or its own), reads wasCancelled(), result() and
// lastError(), and releases it. The importer never moves the test it built:
// a worker that ran it moves the test to the GUI thread itself.
class ResultsFactory : public QObject
{
    Q_OBJECT

public:
    explicit ResultsFactory(QObject *parent = nullptr);
    ~ResultsFactory() override;

    // A null pointer may be set; the test then gets defaults of its own.
    void setSecurityPolicy(QSharedPointer<SecurityPolicy> policy);
    void setUserConfigurationFile(QSharedPointer<CUserConfigurationFile> settings);
    void setInstrumentConfigurationFile(QSharedPointer<CInstrumentConfigurationFile> settings);

    // Null until an extraction built a test, and after one that failed.
    QSharedPointer<CTest> result() const;
    QString lastError() const;
    // Why the last extraction refused its file (which section or part, which
    // line, which limit, which encoding), for the details of the box that
    // shows lastError() or the general message; empty when there is none.
    QString lastErrorDetails() const;
    bool wasCancelled() const;
    // What a successful extraction could not read (skipped records, rows,
    // cells), one human-readable line each.
    QStringList warnings() const;

    virtual void extractResults(const QUrl &url) = 0;

    // Input files above this are refused, and the no-security policy reads
    // no more of any file (the importers hold the whole file in memory): no
    // export comes near it.
    static constexpr qint64 MAX_INPUT_FILE_SIZE = qint64(256) * 1024 * 1024;

public slots:
    // Called on the GUI thread while extractResults runs elsewhere; only
    // importers that can stop act on it.
    virtual void cancel() = 0;

signals:
    void progress(int current, int maximum);
    void done();

protected:
    // The input's bytes, read through the policy. False, with a warning
    // logged and the reason in lastErrorDetails(), for a local file whose
    // size is above MAX_INPUT_FILE_SIZE (the policy is not asked) and when
    // the policy refused the file (not a regular file, more bytes than it
    // reads, a failed read); a file the policy could not open gives true and
    // no bytes, for the reader to report.
    bool readInput(const QUrl &url, QByteArray *bytes);
    void addWarning(const QString &text);
    // A new empty test that shares the policy and settings given to the
    // importer.
    QSharedPointer<CTest> newTest(bool isTemplate = false) const;
    // The policy that reads the input: the one given, else a default one
    // (a null policy may be set).
    QSharedPointer<SecurityPolicy> readingPolicy() const;

    QSharedPointer<CTest> m_result;
    QSharedPointer<SecurityPolicy> m_securityPolicy;
    QSharedPointer<CUserConfigurationFile> m_userConfigurationFile;
    QSharedPointer<CInstrumentConfigurationFile> m_instrumentConfigurationFile;
    QString m_lastError;
    QString m_lastErrorDetails;
    QStringList m_warnings;
    // Written by the GUI thread while a pool thread runs the extraction.
    // Never cleared inside an extraction, so a cancel that arrives before
    // the work starts still counts.
    std::atomic<bool> m_cancelled{false};

private:
    // True, with a warning logged and the reason in lastErrorDetails(), for
    // a local file above MAX_INPUT_FILE_SIZE.
    bool refuseOversizedFile(const QUrl &url);
};
