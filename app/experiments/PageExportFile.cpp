#include "PageExportFile.h"

#include "AbstractExcelReportWriter.h"
#include "AtomicFileWriter.h"
#include "CUserConfigurationFile.h"
#include "UserPrompts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QUrl>

namespace PageExportFile {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PageExportFile", text);
}

} // namespace

Format csv()
{
    return {QStringLiteral(".csv"), QStringLiteral(".csv"), tr("CSV (Comma delimited) (*.csv)")};
}

Format txt()
{
    return {QStringLiteral(".txt"), QStringLiteral(".txt"), tr("Text File (*.txt)")};
}

Format excel()
{
    return {QStringLiteral(".xlsx"), QStringLiteral(".xlsx"), tr("Excel Workbook Files (*.xlsx)")};
}

Format pdf()
{
    return {QStringLiteral(".pdf"), QStringLiteral(".pdf"), tr("PDF files (*.pdf)")};
}

Format png()
{
    return {QStringLiteral(" Curve Plot.png"), QStringLiteral(".png"), tr("PNG files (*.png)")};
}

Format svg()
{
    return {QStringLiteral(" Curve Plot.svg"), QStringLiteral(".svg"), tr("SVG files (*.svg)")};
}

QString proposedName(const QString &baseName, const Format &format)
{
    QString name = baseName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name + format.nameSuffix;
}

QString choose(QWidget *parent, CUserConfigurationFile *settings, const QString &baseName, const Format &format)
{
    const QString folder = settings ? settings->lastUsedSaveUrl().toLocalFile() : QString();
    const QString proposed = proposedName(baseName, format);
    const QString start = folder.isEmpty() ? proposed : QDir(folder).filePath(proposed);
    QString fileName = UserPrompts::instance()->saveFileName(parent, tr("Save As"), start, format.filter);
    if (fileName.isEmpty())
        return QString();
    if (!fileName.endsWith(format.extension))
        fileName += format.extension;
    if (settings)
        settings->setLastUsedSaveUrl(QUrl::fromLocalFile(fileName).adjusted(QUrl::RemoveFilename));
    return fileName;
}

bool writeThroughFile(const QString &fileName, const std::function<bool(QFile &file)> &write)
{
    return AtomicFileWriter::writeBeside(fileName, [&write](const QString &temporaryPath) {
        QFile file(temporaryPath);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text))
            return false;
        const bool written = write(file);
        // Closing flushes what is left; a failure there is a failed write too.
        file.close();
        return written && file.error() == QFileDevice::NoError;
    });
}

void warnSaveFailed(QWidget *parent)
{
    UserPrompts::instance()->warning(parent, tr("Problem Saving File"),
                                     tr("There was a problem saving the file. Please select a new file name, or "
                                        "close the open file and try again."));
}

void openWithDesktop(const QString &fileName)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

void writeWorkbook(QWidget *parent, AbstractExcelReportWriter *writer, const QString &fileName,
                   const QList<QString> &columns, const QString &sortColumn, Qt::SortOrder order)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = writer->writeReport(QUrl::fromLocalFile(fileName), columns, sortColumn, order);
    QApplication::restoreOverrideCursor();
    writer->deleteLater();
    openOrWarn(parent, fileName, written);
}

QChar csvSeparator(const QLocale &locale)
{
    return locale.decimalPoint() == QLatin1String(",") ? QLatin1Char(';') : QLatin1Char(',');
}

void openOrWarn(QWidget *parent, const QString &fileName, bool written)
{
    if (written)
        openWithDesktop(fileName);
    else
        warnSaveFailed(parent);
}

} // namespace PageExportFile
