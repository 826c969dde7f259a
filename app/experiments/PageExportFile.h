#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class AbstractExcelReportWriter;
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
// fileName. Otherwise an existing fileName keeps every byte and nothing new
// stays behind.
bool writeThroughFile(const QString &fileName, const std::function<bool(QFile &file)> &write);

// Runs a workbook writer on the chosen file behind a wait cursor, then opens
// the workbook or, when it was not written, warns; the writer is released
// through the event loop.
void writeWorkbook(QWidget *parent, AbstractExcelReportWriter *writer, const QString &fileName,
                   const QList<QString> &columns, const QString &sortColumn, Qt::SortOrder order);

// The separator of a CSV report: a comma, or a semicolon where the locale
// writes decimal commas (a spreadsheet there would read a comma as one),
// though the report's numbers never follow the locale.
QChar csvSeparator(const QLocale &locale);

// After a report's write: opens the file, or shows "Problem Saving File"
// when it was not written.
void openOrWarn(QWidget *parent, const QString &fileName, bool written);

// "Problem Saving File".
void warnSaveFailed(QWidget *parent);

// Opens a written report with the desktop's default application.
void openWithDesktop(const QString &fileName);

} // namespace PageExportFile
