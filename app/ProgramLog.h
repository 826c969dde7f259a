#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

class QDir;

// The program's daily log: one process-wide file, named and opened once at
// start-up and kept open for the run. A log that cannot be opened is tried
// once and then left off: it never stops the program.

// Creates the log folder when missing and names the day's log file in it.
void setupLogDirectory();
// The Qt message handler: appends one line per message. Safe from any thread.
void myMessageOutput(QtMsgType type, const QMessageLogContext &context, const QString &message);

namespace ProgramLog {

// The folder "Logs" of the per-user application-local data folder.
QString logDirectory();
// The name setupLogDirectory gave the log file; empty before it ran.
QString logFilePath();
// The log folder when the log file could not be created or opened there
// (logging is then off for the run); empty otherwise.
QString unwritableFolder();
// Whether the folder exists or can be made, and files can be written in it.
bool isWritableFolder(const QString &folder);
// One log line without its time stamp and line end.
QString formatMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);
// Deletes the files of the folder whose names start with a valid
// "yyyy.MM.dd" date more than retentionDays before today; other names stay.
// Returns the names deleted.
QStringList removeExpiredLogFiles(const QDir &folder, const QDate &today, int retentionDays = 30);

} // namespace ProgramLog
