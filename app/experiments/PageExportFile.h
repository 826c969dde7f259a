#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class AbstractExcelReportWriter;
class LongWork;
class QLocale;
class CUserConfigurationFile;
class QFile;
class QWidget;

// How a page's export picks its file: the name it proposes, the save dialog,
// the extension the answer must end with, the remembered folder, the warning
// when the file cannot be written and opening the written file. One place so
// that every export of the analysis and raw-data pages behaves alike.
namespace PageExportFile {

struct Format
{
    QString nameSuffix; // after the proposed base name, e.g. " Curve Plot.png"
    QString extension;  // appended when the chosen name lacks it, e.g. ".png"
    QString filter;     // the save dialog's filter
};

Format csv();
Format txt();
Format excel();
Format pdf();
Format png();
Format svg();

// The name proposed for an export of something the user named: a path
// separator in that name must not send the file into another folder.
QString proposedName(const QString &baseName, const Format &format);

// Asks for the file in the remembered folder; empty when the user cancelled.
// The extension is appended when the answer does not end with it (compared
// case-sensitively) and the answer's folder is remembered in settings.
QString choose(QWidget *parent, CUserConfigurationFile *settings, const QString &baseName, const Format &format);

// Writes a report that streams into an open file: write gets a new file
// beside fileName, open for reading and writing in text mode, and only when
// it returns true and the file was written whole does the file replace
// fileName. Otherwise an existing fileName keeps every byte, nothing new
// stays behind and *reason says why.
bool writeThroughFile(const QString &fileName, const std::function<bool(QFile &file)> &write,
                      QString *reason = nullptr);

// Writes a report as long work under the runner of the page's window, with
// its progress dialog and Cancel. write runs off the GUI thread, with the
// runner as its LongWork, and returns whether the file was written, with
// the reason in *reason otherwise; whatever it makes it also deletes there.
// Back on the GUI thread the written file is opened (openWritten), a failed
// write shows "Problem Saving File" naming the reason, and a cancelled one
// says nothing. Everything write uses of the page is read before.
bool writeAsLongWork(QWidget *page, const QString &fileName,
                     const std::function<bool(LongWork &work, QString *reason)> &write);

// A workbook written by writeAsLongWork: makeWriter runs off the GUI thread,
// where the writer writes and is deleted.
void writeWorkbook(QWidget *parent, const std::function<AbstractExcelReportWriter *()> &makeWriter,
                   const QString &fileName, const QList<QString> &columns, const QString &sortColumn,
                   Qt::SortOrder order);

// The separator of a CSV report: a comma, or a semicolon where the locale
// writes decimal commas (a spreadsheet there would read a comma as one),
// though the report's numbers never follow the locale.
QChar csvSeparator(const QLocale &locale);

// "Problem Saving File", with the writer's reason as the box's details.
void warnSaveFailed(QWidget *parent, const QString &reason = QString());

// Opens a written report with the desktop's default application; where the
// desktop cannot open it, says once where the report was saved.
void openWritten(QWidget *parent, const QString &fileName);

} // namespace PageExportFile
