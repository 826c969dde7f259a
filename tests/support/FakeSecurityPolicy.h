#pragma once

#include "CNoSecurityPolicy.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

namespace TestSupport {

// A no-security policy whose files live in memory: openFile answers the
// bytes stored for a URL (empty for any other), saveFile stores them unless
// told to fail, and the save dialog answers a preset URL and records how it
// was asked. Lets readers and writers run on bytes without touching disk.
class FakeSecurityPolicy : public CNoSecurityPolicy
{
public:
    struct DialogRequest
    {
        QString caption;
        QUrl directory;
        QString filter;
    };

    FakeSecurityPolicy();
    ~FakeSecurityPolicy() override;

    void setFile(const QUrl &url, const QByteArray &bytes);
    QByteArray file(const QUrl &url) const;
    bool hasFile(const QUrl &url) const;

    // What the next save dialogs answer; empty means the user cancelled.
    void setSaveFileAnswer(const QUrl &url);
    QList<DialogRequest> dialogRequests() const;

    void setSaveFails(bool fails);
    int saveCalls() const;

    QUrl getSaveFileUrl(QWidget *parent, const QString &caption, const QUrl &dir,
                        const QString &filter) override;
    bool saveFile(const QUrl &url, const QByteArray &content) override;
    QByteArray openFile(const QUrl &url) override;
    bool exists(const QUrl &url) override;

private:
    QHash<QUrl, QByteArray> m_files;
    QUrl m_saveFileAnswer;
    QList<DialogRequest> m_dialogRequests;
    bool m_saveFails = false;
    int m_saveCalls = 0;
};

} // namespace TestSupport
