/*
 * Reads .xls data in a separate helper process and rebuilds the book from the record stream the
 * helper prints. readXls stages the bytes in a temporary file and finds the helper through
 * xlsHelperPath, which uses a path set for tests under a mutex or else looks beside the program.
 * It starts the helper under address-space, CPU and core-file limits, then collects its standard
 * output while watching the cancel flag, the output size and the wall clock. Only after the helper
 * ends normally does readXlsStream walk the records with StreamReader and store cells through
 * setCell and pastCellLimits. Any failure sets the book's error and returns false.
 */
#include "XlWorkbook.h"
#include "XlsHelperStream.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QTemporaryFile>
#include <QtEndian>

#include <cstring>

#include <sys/resource.h>

namespace xl {

namespace {

using namespace xl::helper;

// Looked up beside the program and in bin beside a test program's folder.
const QString HELPER_NAME = QStringLiteral("quorin-xls-reader");
// Time the helper gets in all, as much as its CPU limit: a helper that
// waits on something, or shares a busy machine, is stopped too, so an open
// ends within about that time.
constexpr qint64 WALL_LIMIT_MS = 30000;
// How often a running read looks at the cancel flag.
constexpr int POLL_MS = 50;

// A function-local static is built on its first use, and C++ makes that construction thread-safe.
QMutex &overrideMutex()
{
    static QMutex mutex;
    return mutex;
}

// Only read or written while overrideMutex is held.
QString &helperOverride()
{
    static QString path;
    return path;
}

// Reads the helper's stream; every read is bounded by the bytes left.
class StreamReader
{
public:
    // Keeps a reference, not a copy, so the array must outlive the reader, as output does in
    // readXlsStream.
    explicit StreamReader(const QByteArray &bytes) : m_bytes(bytes) {}

    // True only when every byte was consumed, since raw never moves the position past the end.
    bool atEnd() const { return m_pos == m_bytes.size(); }
    bool raw(void *out, qsizetype size)
    {
        // A negative size, or one larger than the bytes left, fails without moving the position.
        if (size < 0 || m_bytes.size() - m_pos < size)
            return false;
        std::memcpy(out, m_bytes.constData() + m_pos, size_t(size));
        m_pos += size;
        return true;
    }
    bool u8(quint8 *value) { return raw(value, 1); }
    // Little-endian, as the helper writes it, so the bytes 0x34 0x12 read as 0x1234.
    bool u16(quint16 *value)
    {
        uchar bytes[2];
        if (!raw(bytes, 2))
            return false;
        *value = qFromLittleEndian<quint16>(bytes);
        return true;
    }
    bool u32(quint32 *value)
    {
        uchar bytes[4];
        if (!raw(bytes, 4))
            return false;
        *value = qFromLittleEndian<quint32>(bytes);
        return true;
    }
    bool f64(double *value)
    {
        uchar bytes[8];
        if (!raw(bytes, 8))
            return false;
        // The eight bytes are the double's bit pattern, copied back unchanged, so NaN and infinity
        // pass through as well.
        const quint64 bits = qFromLittleEndian<quint64>(bytes);
        std::memcpy(value, &bits, sizeof bits);
        return true;
    }
    bool text(QString *value)
    {
        quint32 length = 0;
        // The length is checked against the bytes left before any text is made, so a claimed 4 GB
        // string in a 10-byte stream fails at once. The four length bytes are consumed even then.
        if (!u32(&length) || qsizetype(length) > m_bytes.size() - m_pos)
            return false;
        *value = QString::fromUtf8(m_bytes.constData() + m_pos, qsizetype(length));
        m_pos += qsizetype(length);
        return true;
    }

private:
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

// freexl hands date and time cells over as text; the book keeps the serial
// number, as the .xlsx reader does.
bool dateTextToSerial(const XlWorkbook &book, quint8 kind, const QString &value, double *serial)
{
    // Dates arrive as yyyy-MM-dd and are converted in the book's date system, so the same day
    // gives a different serial when 1904 is set.
    if (kind == KindDate) {
        const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            return false;
        *serial = book.dateSerial(date.year(), date.month(), date.day(), 0, 0, 0);
        return true;
    }
    if (kind == KindDateTime) {
        // Only this exact pattern is accepted, with whole seconds; other text, such as a time with
        // fractional seconds, is refused.
        const QDateTime when = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!when.isValid())
            return false;
        *serial = book.dateSerial(when.date().year(), when.date().month(), when.date().day(), when.time().hour(),
                                  when.time().minute(), when.time().second());
        return true;
    }
    // Every other kind reaches here, and the caller passes only KindTime. A time alone is a
    // fraction of a day with no date part, so 12:00:00 gives 0.5.
    const QTime time = QTime::fromString(value, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        return false;
    *serial = (time.hour() * 3600 + time.minute() * 60 + time.second()) / 86400.0;
    return true;
}

bool damaged(XlWorkbook *book, const char *why)
{
    // The log keeps which check failed, while the user sees only a generic message; returning
    // false lets callers return the result directly.
    qWarning().noquote() << QStringLiteral("The .xls reader's output is damaged: ") + QLatin1String(why);
    book->setError(QStringLiteral("the workbook could not be read"));
    return false;
}

bool helperError(XlWorkbook *book, quint8 code, quint32 sheet)
{
    // Helper indices count from 0 and messages from 1, so index 0 reads as sheet 1. Widening first
    // keeps index 4,294,967,295 from wrapping to 0.
    const QString number = QString::number(qulonglong(sheet) + 1);
    switch (code) {
    case ErrorNotWorkbook:
        book->setError(QStringLiteral("the data is not an .xls workbook"));
        break;
    case ErrorPassword:
        book->setError(QStringLiteral("the workbook is protected by a password"));
        break;
    case ErrorSheets:
        book->setError(QStringLiteral("the workbook's sheets cannot be read"));
        break;
    case ErrorSheet:
        book->setError(QStringLiteral("sheet %1 cannot be read").arg(number));
        break;
    case ErrorDamagedSheet:
        book->setError(QStringLiteral("sheet %1 is damaged").arg(number));
        break;
    case ErrorUnreadable:
    // Unknown codes get the same generic message as ErrorUnreadable.
    default:
        book->setError(QStringLiteral("the workbook could not be read"));
        break;
    }
    return false;
}

// The helper runs under limits set in the child between fork and exec
// (only async-signal-safe calls there).
void limitHelper()
{
    // Soft and hard limits are set equal, so the helper cannot raise them: 1 GiB of address space
    // and 30 seconds of CPU.
    const rlimit addressSpace{rlim_t(ADDRESS_SPACE_LIMIT), rlim_t(ADDRESS_SPACE_LIMIT)};
    setrlimit(RLIMIT_AS, &addressSpace);
    const rlimit cpu{rlim_t(CPU_SECONDS_LIMIT), rlim_t(CPU_SECONDS_LIMIT)};
    setrlimit(RLIMIT_CPU, &cpu);
    // A crash on a hostile file leaves no core file behind.
    const rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
}

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without a QCoreApplication, the folder comes from /proc/self/exe with its last path section
    // dropped, so /a/b/tool gives /a/b.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

} // namespace

QString xlsHelperPath()
{
    {
        // The lock covers only the override; the file checks below run without it.
        QMutexLocker locker(&overrideMutex());
        if (!helperOverride().isEmpty())
            return helperOverride();
    }
    // Beside the program, or in bin beside the folder of a test program.
    const QString folder = programFolder();
    for (const QString &candidate : {folder + QLatin1Char('/') + HELPER_NAME,
                                     folder + QStringLiteral("/../bin/") + HELPER_NAME}) {
        const QFileInfo info(candidate);
        // The first candidate that is an executable file wins, and it is returned in canonical
        // form with the .. resolved.
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return QString();
}

void setXlsHelperPath(const QString &path)
{
    QMutexLocker locker(&overrideMutex());
    helperOverride() = path;
}

bool readXlsStream(XlWorkbook *book, const QByteArray &output)
{
    StreamReader reader(output);
    char magic[MAGIC_SIZE];
    // Output that does not begin with the magic is refused as damaged, including empty output.
    if (!reader.raw(magic, MAGIC_SIZE) || std::memcmp(magic, MAGIC, MAGIC_SIZE) != 0)
        return damaged(book, "no magic");
    bool haveBook = false;
    // The book record fixes how many sheet records may follow, and the end record checks that they
    // all came.
    quint32 declaredSheets = 0;
    quint32 sheetsRead = 0;
    XlSheet *sheet = nullptr;
    // Cells of the sheets before the current one.
    qint64 cellsBefore = 0;
    // Each pass reads one record, and each record either continues the loop or returns; running
    // out of bytes before the end record counts as damage.
    for (;;) {
        quint8 tag = 0;
        if (!reader.u8(&tag))
            return damaged(book, "no end record");
        switch (tag) {
        case TagBook: {
            quint8 dateSystem = 0;
            // Only one book record is allowed, with a date system of 0 or 1 and at most 65,535
            // sheets, the most the helper's unsigned short sheet index reaches.
            if (haveBook || !reader.u8(&dateSystem) || dateSystem > 1 || !reader.u32(&declaredSheets)
                || declaredSheets > 0xFFFF)
                return damaged(book, "bad book record");
            book->setDate1904(dateSystem == 1);
            haveBook = true;
            break;
        }
        case TagSheet: {
            QString name;
            // A sheet record before the book record, or one past the declared count, is damage.
            if (!haveBook || sheetsRead >= declaredSheets || !reader.text(&name))
                return damaged(book, "bad sheet record");
            // The finished sheet's cells join cellsBefore before the next sheet starts, so
            // pastCellLimits sees the earlier sheets' total apart from the current one.
            if (sheet)
                cellsBefore += sheet->cellCount();
            // Names go in through appendSheet, unchecked, so a name that addSheet would refuse is
            // still kept.
            sheet = book->appendSheet(name);
            ++sheetsRead;
            break;
        }
        case TagCell: {
            quint32 row = 0;
            quint16 col = 0;
            quint8 kind = 0;
            // A cell before any sheet record has no sheet to go into.
            if (!sheet || !reader.u32(&row) || !reader.u16(&col) || !reader.u8(&kind))
                return damaged(book, "bad cell record");
            Cell cell;
            switch (kind) {
            case KindInt: {
                quint32 value = 0;
                if (!reader.u32(&value))
                    return damaged(book, "short cell");
                cell.type = Cell::Number;
                // The 32 bits are read as signed, so 0xFFFFFFFF becomes -1.
                cell.number = qint32(value);
                break;
            }
            case KindDouble:
                if (!reader.f64(&cell.number))
                    return damaged(book, "short cell");
                cell.type = Cell::Number;
                break;
            case KindText:
                if (!reader.text(&cell.text))
                    return damaged(book, "short cell");
                cell.type = Cell::Text;
                break;
            case KindDate:
            case KindDateTime:
            case KindTime: {
                QString text;
                if (!reader.text(&text))
                    return damaged(book, "short cell");
                // Converted in the book's date system, which the book record has always set by
                // now, because a cell needs a sheet and a sheet needs the book record.
                if (!dateTextToSerial(*book, kind, text, &cell.number)) {
                    // sheetsRead already counts the current sheet, so it is the 1-based number of
                    // the sheet holding this cell.
                    book->setError(QStringLiteral("sheet %1 holds a damaged date").arg(sheetsRead));
                    return false;
                }
                cell.type = Cell::Number;
                break;
            }
            default:
                return damaged(book, "unknown cell kind");
            }
            // Rows past the grid are dropped, as the in-process reader did.
            if (row < quint32(XlWorkbook::MAX_ROWS)) {
                // Columns up to 65,535 can arrive here. setCell refuses those past 16,383 and
                // leaves the count unchanged, so such a cell is dropped and charged nothing.
                const qint64 before = sheet->cellCount();
                sheet->setCell(int(row), int(col), cell);
                // newCell is true only when the count grew, so an overwritten cell is not charged
                // twice.
                const QString past = book->pastCellLimits(*sheet, cellsBefore, sheet->cellCount() != before);
                if (!past.isEmpty()) {
                    book->setError(past);
                    return false;
                }
            }
            break;
        }
        case TagError: {
            quint8 code = 0;
            quint32 index = 0;
            if (!reader.u8(&code) || !reader.u32(&index))
                return damaged(book, "bad error record");
            // An error record ends the read at once, whatever bytes follow it.
            return helperError(book, code, index);
        }
        case TagEnd:
            // The end record must be the last byte, and it must follow the book record and every
            // declared sheet.
            if (!reader.atEnd())
                return damaged(book, "bytes after the end record");
            if (!haveBook || sheetsRead != declaredSheets)
                return damaged(book, "sheets missing");
            return true;
        default:
            return damaged(book, "unknown record");
        }
    }
}

bool readXls(XlWorkbook *book, const QByteArray &bytes)
{
    // The temporary file lives until this function returns, so it outlasts the helper that reads
    // it; it is removed then.
    QTemporaryFile file;
    // Flushed so that the helper, opening the file by name, sees every byte; a short write fails
    // the read.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        book->setError(QStringLiteral("the workbook cannot be staged for reading"));
        return false;
    }
    const QString program = xlsHelperPath();
    if (program.isEmpty()) {
        qWarning().noquote() << QStringLiteral("The .xls reader program %1 is missing beside the program").arg(HELPER_NAME);
        book->setError(QStringLiteral("the .xls reader program is missing"));
        return false;
    }

    QProcess helper;
    helper.setProgram(program);
    helper.setArguments({file.fileName()});
    // Standard input and standard error are discarded, and only standard output carries the
    // stream.
    helper.setStandardInputFile(QProcess::nullDevice());
    helper.setStandardErrorFile(QProcess::nullDevice());
    // limitHelper runs in the child before the helper program starts, so the limits hold for the
    // helper's whole run.
    helper.setChildProcessModifier(limitHelper);
    helper.start(QIODevice::ReadOnly);
    if (!helper.waitForStarted()) {
        qWarning().noquote() << QStringLiteral("The .xls reader did not start: ") + helper.errorString();
        book->setError(QStringLiteral("the workbook could not be read"));
        return false;
    }

    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    QString stopped;
    bool limitReached = false;
    while (helper.state() != QProcess::NotRunning) {
        // Waits at most 50 ms per pass, so a cancel or a limit is noticed while the helper runs or
        // waits. Output is drained on every pass.
        helper.waitForReadyRead(POLL_MS);
        output += helper.readAllStandardOutput();
        // Cancelling is checked first, so a cancelled read reports the cancellation even when a
        // limit was also reached.
        if (book->cancelRequested()) {
            stopped = QStringLiteral("the read was cancelled");
        } else if (output.size() > XlWorkbook::MAX_INFLATED_BYTES) {
            stopped = QStringLiteral("the workbook holds more than the reader takes");
            limitReached = true;
        } else if (timer.elapsed() > WALL_LIMIT_MS) {
            stopped = QStringLiteral("the workbook takes too long to read");
            limitReached = true;
        }
        if (!stopped.isEmpty()) {
            helper.kill();
            // Waited on after the kill so the helper has ended before this function returns.
            helper.waitForFinished();
            qWarning().noquote() << QStringLiteral("The .xls reader was stopped: ") + stopped;
            // A limit reached is a workbook the reader cannot take, as when
            // the system stops the helper; the log keeps which limit it was.
            book->setError(limitReached ? QStringLiteral("the workbook could not be read") : stopped);
            return false;
        }
    }
    // Collects any output written between the last read in the loop and the helper's exit.
    output += helper.readAllStandardOutput();
    // A crash fails the read, and so does any non-zero exit, such as the helper's 1 when writing
    // its output failed. An error record still exits with 0 and is reported by readXlsStream.
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        // A crash, a limit reached (SIGXCPU, a failed allocation) or a
        // failed write: the file is one the reader cannot take.
        qWarning().noquote() << QStringLiteral("The .xls reader ended abnormally (%1, code %2)")
                                    .arg(helper.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                                     : QStringLiteral("exited"))
                                    .arg(helper.exitCode());
        book->setError(QStringLiteral("the workbook could not be read"));
        return false;
    }
    // Parsing starts only after the helper ended normally, so a stream cut short by a kill never
    // reaches it.
    return readXlsStream(book, output);
}

} // namespace xl
