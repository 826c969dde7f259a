// The save operations of CTest, kept apart from the document itself.
#include "CTest.h"

#include "BinaryFileWriter.h"
#include "CUserConfigurationFile.h"
#include "SecurityPolicy.h"

#include <QBuffer>
#include <QDebug>
#include <QGuiApplication>
#include <QUndoStack>

namespace {

// Data file extensions a suggested results file replaces, in this order
// (".xlsx" before ".xls").
const char *const DATA_FILE_EXTENSIONS[] = {".dxd", ".csv", ".dxr", ".xlsx", ".xls"};

QString lastPathPart(const QString &path)
{
    // Data file paths may come from either kind of system.
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(separator + 1);
}

// The folder with the data file's name turned into a results file's, or,
// without a data file, with the test's name.
QUrl suggestedSaveUrl(QUrl folder, const QString &dataFilePath, const QString &testName)
{
    QString fileName;
    if (!dataFilePath.isEmpty()) {
        QString path = dataFilePath;
        for (const char *extension : DATA_FILE_EXTENSIONS)
            path.replace(QLatin1String(extension), CTest::DOT_RESULTS_FILE_EXTENSION, Qt::CaseInsensitive);
        fileName = lastPathPart(path);
    } else {
        fileName = lastPathPart(testName);
    }
    if (fileName.isEmpty())
        return folder;
    QString folderPath = folder.path(QUrl::FullyDecoded);
    if (!folderPath.endsWith(QLatin1Char('/')))
        folderPath += QLatin1Char('/');
    folder.setPath(folderPath + fileName, QUrl::DecodedMode);
    return folder;
}

} // namespace

QString CTest::RESULTS_FILE_FILTER_STRING()
{
    return QGuiApplication::applicationDisplayName() + QStringLiteral(" Result Files (*") + DOT_RESULTS_FILE_EXTENSION
        + QLatin1Char(')');
}

QUrl CTest::preferredSaveDirectory() const
{
    return m_userConfigurationFile->lastUsedSaveUrl();
}

bool CTest::save()
{
    return writeToFile(false, !m_isTemplate, false);
}

bool CTest::saveAs()
{
    return writeToFile(true, !m_isTemplate, false);
}

bool CTest::saveAsTemplate()
{
    qInfo() << "Save As Template";
    return writeToFile(true, false, true);
}

bool CTest::lastSaveCancelled() const
{
    return m_lastSaveCancelled;
}

QString CTest::lastSaveError() const
{
    return m_lastSaveError;
}

bool CTest::writeToFile(bool alwaysAsk, bool asResults, bool asCopy)
{
    qInfo() << "Saving test";
    m_lastSaveCancelled = false;
    m_lastSaveError.clear();
    QUrl target = m_fileName;
    // A test opened from a template file is saved back to that file, as a
    // template: the results extension must not send it to a new file.
    if (!alwaysAsk && asResults && !target.isEmpty()
        && target.fileName(QUrl::FullyDecoded).endsWith(DOT_TEMPLATE_FILE_EXTENSION))
        asResults = false;
    const QString displayName = QGuiApplication::applicationDisplayName();
    const QString extension = asResults ? RESULTS_FILE_EXTENSION : TEMPLATE_FILE_EXTENSION;
    const QString caption = asResults ? tr("Save Test Results") : tr("Save Template");
    const QString filter = displayName
        + (asResults ? QStringLiteral(" Results files (*.") : QStringLiteral(" Template files (*.")) + extension
        + QLatin1Char(')');

    if (alwaysAsk || target.isEmpty()) {
        QUrl start = m_userConfigurationFile->lastUsedSaveUrl();
        if (target.isEmpty() && asResults) {
            if (start.isEmpty())
                start = m_securityPolicy->defaultSaveOpenUrl();
            start = suggestedSaveUrl(start, m_dataFilePath, m_name);
        }
        target = m_securityPolicy->getSaveFileUrl(nullptr, caption, start, filter);
    }
    if (target.isEmpty()) {
        m_lastSaveCancelled = true;
        return false;
    }

    // Case-sensitive: "x.QUORIN" becomes "x.QUORIN.quorin".
    if (!target.fileName(QUrl::FullyDecoded).endsWith(QLatin1Char('.') + extension))
        target.setPath(target.path(QUrl::FullyDecoded) + QLatin1Char('.') + extension, QUrl::DecodedMode);

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        BinaryFileWriter writer(&buffer);
        // Nothing reaches the policy unless the whole file was built, so a
        // failed save never replaces a good file.
        if (!writer.save(this, asResults)) {
            qWarning().noquote() << QStringLiteral("The test was not saved: ") + writer.lastError();
            m_lastSaveError = writer.lastError();
            return false;
        }
    }
    if (!m_securityPolicy->saveFile(target, bytes)) {
        const QString where = target.isLocalFile() ? target.toLocalFile() : target.toString();
        const QString reason = m_securityPolicy->saveFileError();
        m_lastSaveError = reason.isEmpty() ? where : where + QStringLiteral(": ") + reason;
        qWarning().noquote() << QStringLiteral("The test was not saved: ") + m_lastSaveError;
        return false;
    }

    m_userConfigurationFile->setLastUsedSaveUrl(target.adjusted(QUrl::RemoveFilename));
    if (!asCopy) {
        m_name = target.fileName(QUrl::FullyDecoded);
        m_fileName = target;
        m_undoStack->setClean();
        emit wasSaved(m_name);
    }
    return true;
}
