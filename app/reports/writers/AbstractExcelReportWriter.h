#pragma once

#include "LongWork.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class CTest;
class QAbstractItemModel;
class QModelIndex;
class QUrl;

namespace xl {
class Book;
class Format;
class Sheet;
} // namespace xl

// Base of every Excel (.xlsx) export: makes the book, turns item models into
// sheet cells (headers, numbers under the display rules' number formats,
// texts, check marks, error cells), cleans sheet names and saves the book
// safely. A writer lives for one export: made without parent, given its
// options, asked once to writeReport, then deleted by its caller. Given a
// runner (setLongWork) it reports a step per sheet and chart, renders its
// charts on the GUI thread, and once the user cancels writes nothing more
// and saves nothing.
class AbstractExcelReportWriter : public QObject
{
    Q_OBJECT

public:
    AbstractExcelReportWriter(QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~AbstractExcelReportWriter() override;

    // Writes the workbook to the local file of url. True when it was saved;
    // an existing file is replaced only then.
    virtual bool writeReport(const QUrl &url, const QList<QString> &columns, const QString &sortColumn,
                             Qt::SortOrder order) = 0;

    // The runner writeReport runs under; none by default.
    void setLongWork(const LongWork &work);

    // The reason the last report failed: the spreadsheet library's message
    // after the save, or the sheet that could not be added; empty after a
    // cancel.
    QString lastError() const;
    void setLastError(const QString &lastError);

    // A new, empty .xlsx book; the caller ends it with release().
    xl::Book *createBook() const;
    // Bold cells of the book (names, column headers, titles).
    xl::Format *createHeaderFormat(xl::Book *book) const;

    // A sheet name a spreadsheet accepts: control characters are dropped,
    // a lone surrogate becomes U+FFFD, each of / \ * ' ? [ ] : becomes a
    // blank, the name is cut to 31 characters (never between the halves of
    // a surrogate pair) and an empty one becomes "Sheet". Given the book,
    // the name is also made unique among its sheets, without regard to
    // case, by " (2)", " (3)", ... within the 31 characters.
    QString toValidWorksheetName(const QString &name, const xl::Book *book = nullptr) const;

    // Writes the model's headers and top-level cells from the sheet row on:
    // horizontally a header row then the data from column 0; vertically the
    // row headers in column 0 and the data from column 1. Returns the first
    // row below the table.
    int writeTable(QAbstractItemModel *model, xl::Book *book, xl::Sheet *sheet, int row, xl::Format *headerFormat,
                   Qt::Orientation orientation);
    // Writes one model cell: a number under its column's display rule, or
    // its text, check mark or flag.
    void writeValue(const QModelIndex &index, xl::Book *book, xl::Sheet *sheet, int row, int column);

protected:
    // Adds a sheet under toValidWorksheetName of name, one step of the
    // work. Null when the book still refuses it (the report then fails and
    // lastError names the sheet) or the user cancelled; either way the
    // caller writes nothing more.
    xl::Sheet *addSheet(xl::Book *book, const QString &name);
    // The book's own addSheet; tests override it to refuse a sheet.
    virtual xl::Sheet *addBookSheet(xl::Book *book, const QString &sheetName);

    // A label in column 0 in the header format and its value in column 1
    // without format.
    void writeLabelRow(xl::Sheet *sheet, int row, const QString &label, const QString &value,
                       xl::Format *headerFormat);
    // A row holding an empty text in column 0.
    void writeSpacerRow(xl::Sheet *sheet, int row);
    // A spacer row, a title row, a spacer row, then the table horizontally;
    // nothing when the table has no rows. The first row after it.
    int writeBlock(QAbstractItemModel *table, const QString &title, xl::Book *book, xl::Sheet *sheet, int row,
                   xl::Format *headerFormat);

    // Whether the user cancelled the report; once true it stays true.
    bool cancelled();
    LongWork &work();

    // The closing step of every report: unless a sheet was refused or the
    // user cancelled, saves
    // the book to a temporary file beside the target, which replaces the
    // target only when the save succeeded; sets lastError; releases the
    // book. Returns whether the file was written.
    bool saveAndRelease(xl::Book *book, const QUrl &url);

    QSharedPointer<CTest> m_test;

private:
    int customNumberFormat(xl::Book *book, const QString &formatText);

    QString m_lastError;
    // Number-format text to the id of m_formatsBook; ids mean nothing to
    // another book.
    QMap<QString, int> m_customNumberFormats;
    const xl::Book *m_formatsBook = nullptr;
    bool m_sheetRefused = false;
    LongWork m_work;
    bool m_cancelled = false;
};
