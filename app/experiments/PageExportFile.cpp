/*
 * Builds the save formats of page exports and drives choosing, writing and opening an export file.
 * choose proposes a name, asks through UserPrompts, adds the extension when missing and remembers
 * the folder. writeThroughFile streams into a temporary file beside the target, which
 * AtomicFileWriter puts in place only on success. writeAsLongWork runs a writer under the window's
 * BackgroundTask and then opens the result or warns. writeWorkbook is writeAsLongWork around an
 * Excel writer that is made and deleted inside the work.
 */
#include "PageExportFile.h"

#include "AbstractExcelReportWriter.h"
#include "AtomicFileWriter.h"
#include "BackgroundTask.h"
#include "CUserConfigurationFile.h"
#include "UserPrompts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <memory>

namespace PageExportFile {

namespace {

// Translates under the context "PageExportFile", so these free functions get their own translation
// context without a QObject.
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

// The image formats propose a name ending in " Curve Plot", but the extension checked and appended
// is only ".png". For example, base "Assay" proposes "Assay Curve Plot.png".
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
    // Both separators are replaced on every platform, so "Lot 3/4" with csv() proposes "Lot
    // 3_4.csv" instead of a file in a folder "Lot 3".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name + format.nameSuffix;
}

QString choose(QWidget *parent, CUserConfigurationFile *settings, const QString &baseName, const Format &format)
{
    // With no settings, or no remembered folder, the dialog starts at the bare proposed name.
    const QString folder = settings ? settings->lastUsedSaveUrl().toLocalFile() : QString();
    const QString proposed = proposedName(baseName, format);
    const QString start = folder.isEmpty() ? proposed : QDir(folder).filePath(proposed);
    QString fileName = UserPrompts::instance()->saveFileName(parent, tr("Save As"), start, format.filter);
    if (fileName.isEmpty())
        return QString();
    // endsWith compares case-sensitively here, so an answer "report.CSV" becomes "report.CSV.csv".
    if (!fileName.endsWith(format.extension))
        fileName += format.extension;
    // The overwrite question comes after the extension is added, so it concerns the name that will
    // be written. Declining returns empty, just as a cancel does.
    if (!UserPrompts::instance()->confirmOverwrite(parent, tr("Save As"), fileName))
        return QString();
    // Only an accepted name moves the remembered folder; RemoveFilename keeps just the folder part
    // of the URL.
    if (settings)
        settings->setLastUsedSaveUrl(QUrl::fromLocalFile(fileName).adjusted(QUrl::RemoveFilename));
    return fileName;
}

bool writeThroughFile(const QString &fileName, const std::function<bool(QFile &file)> &write, QString *reason)
{
    QString error;
    const bool written = AtomicFileWriter::writeBeside(
        fileName,
        [&write](const QString &temporaryPath, QString *fileError) {
            QFile file(temporaryPath);
            // Text mode makes Qt translate each "\n" the writer puts into the platform's line
            // ending.
            if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text)) {
                *fileError = file.errorString();
                return false;
            }
            const bool whole = write(file);
            // Closing flushes what is left; a failure there is a failed write too.
            file.close();
            if (file.error() != QFileDevice::NoError)
                *fileError = file.errorString();
            // The file is put in place only if the writer's answer and the close both succeeded;
            // the close's error text travels back through fileError.
            return whole && file.error() == QFileDevice::NoError;
        },
        &error);
    // reason may be null for callers that need only the outcome; the error text is then dropped.
    if (reason)
        *reason = error;
    return written;
}

void warnSaveFailed(QWidget *parent, const QString &reason)
{
    UserPrompts::instance()->detailedMessage(parent, QMessageBox::Warning, tr("Problem Saving File"),
                                             tr("There was a problem saving the file. Please select a new file "
                                                "name, or close the open file and try again."),
                                             reason);
}

void openWritten(QWidget *parent, const QString &fileName)
{
    // Only a failed hand-off to the desktop prompts the user; a successful one says nothing.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
        return;
    UserPrompts::instance()->information(parent, tr("Report Saved"),
                                         tr("The report was saved as %1. No program to open it was found.")
                                             .arg(QDir::toNativeSeparators(fileName)));
}

bool writeAsLongWork(QWidget *page, const QString &fileName,
                     const std::function<bool(LongWork &work, QString *reason)> &write)
{
    // The lambda below captures written and reason by reference; both are read here only after run
    // has returned its outcome.
    BackgroundTask *task = BackgroundTask::forWindow(page);
    bool written = false;
    QString reason;
    const BackgroundTask::Outcome outcome =
        task->run(tr("Saving %1...").arg(QFileInfo(fileName).fileName()), [&]() {
            LongWork work(task);
            written = write(work, &reason);
            // Success is reported through written, so the text run receives is always empty.
            return QString();
        });
    // Cancel pressed as the file was put in place leaves it written.
    if (written)
        openWritten(page, fileName);
    else if (outcome != BackgroundTask::Outcome::Cancelled && outcome != BackgroundTask::Outcome::Refused)
        warnSaveFailed(page, reason);
    return written;
}

void writeWorkbook(QWidget *parent, const std::function<AbstractExcelReportWriter *()> &makeWriter,
                   const QString &fileName, const QList<QString> &columns, const QString &sortColumn,
                   Qt::SortOrder order)
{
    writeAsLongWork(parent, fileName, [&](LongWork &work, QString *reason) {
        // The writer is made and deleted inside the work; its lastError is copied out before the
        // unique_ptr deletes it.
        const std::unique_ptr<AbstractExcelReportWriter> writer(makeWriter());
        writer->setLongWork(work);
        const bool written = writer->writeReport(QUrl::fromLocalFile(fileName), columns, sortColumn, order);
        *reason = writer->lastError();
        return written;
    });
}

QChar csvSeparator(const QLocale &locale)
{
    // For example, a locale whose decimal point is "," gets ';', while one with '.' gets ','.
    return locale.decimalPoint() == QLatin1String(",") ? QLatin1Char(';') : QLatin1Char(',');
}

} // namespace PageExportFile
