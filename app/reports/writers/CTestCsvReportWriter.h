#pragma once

#include "LongWork.h"

#include <QChar>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <Qt>

#include <functional>

class AnalyteFilterProxyModel;
class CTest;
class NumberFormatter;
class QAbstractItemModel;
class QFile;
class QModelIndex;
class QStandardItemModel;

namespace QtCSV {
class StringData;
}

// Base of the delimited-text reports (comma- or tab-separated): turns report
// tables into rows of text, numbers by the test's display rules, and writes
// them. A writer is configured, used for one writeFile and destroyed. Given
// a runner (setLongWork) it reports its sections as steps, and once the
// user cancels it adds no more rows and writes nothing.
//
// The file is opened by a spreadsheet, so a field that would be taken for a
// formula is written with a leading apostrophe (see neutralisedField).
class CTestCsvReportWriter
{
public:
    CTestCsvReportWriter(QSharedPointer<CTest> test, bool singleAnalyte, const QChar &separator);
    virtual ~CTestCsvReportWriter();

    CTestCsvReportWriter(const CTestCsvReportWriter &) = delete;
    CTestCsvReportWriter &operator=(const CTestCsvReportWriter &) = delete;

    // Writes the whole report into the open file. False when the rows could
    // not all be written (the file then reports the error).
    virtual bool writeFile(QFile &file) = 0;

    void setColumns(const QList<QString> &columns);
    void setSortColumn(const QString &column);
    void setSortOrder(const Qt::SortOrder &order);
    // Kept for callers that name analytes; the reports cover every analyte.
    void setAnalytes(const QList<QString> &analytes);
    // The runner writeFile runs under; none by default.
    void setLongWork(const LongWork &work);

    // The text a field is written as: one that begins with "=", "+", "-",
    // "@", a tab or a carriage return gets a leading "'" so a spreadsheet
    // does not run it, unless it is a plain number (no blank around it, the
    // whole text a C-locale number, optionally followed by "%") or the lone
    // "-" the tables show for a missing value, which no spreadsheet runs.
    static QString neutralisedField(const QString &text);

protected:
    // Adds a table's rows: with Qt::Horizontal and headers a header row
    // first; with Qt::Vertical and headers each row starts with its
    // vertical header. Top-level rows only, in model order.
    void appendTableRows(QtCSV::StringData &data, QAbstractItemModel *model, Qt::Orientation orientation,
                         bool withHeaders) const;
    // The same, keeping only the rows the predicate accepts (by row).
    void appendTableRows(QtCSV::StringData &data, QAbstractItemModel *model, Qt::Orientation orientation,
                         bool withHeaders, const std::function<bool(int row)> &acceptRow) const;
    // A cell's text: a number cell by the display rule of its statistic,
    // else its text, its check state ("true", "partial") or "true" for an
    // icon.
    QString toFormattedString(const QModelIndex &index) const;
    // The writer's columns moved out of source (which serves only this once)
    // in the writer's order, behind a proxy sorted by the writer's sort. A
    // named column the source lacks gets no column. The caller owns the proxy,
    // which owns the table.
    AnalyteFilterProxyModel *makeReportProxyModel(QStandardItemModel *source) const;
    // Every field through neutralisedField, then the rows into the file:
    // UTF-8, "\n" line ends, fields wrapped in quotes with a comma separator
    // (only where needed with any other). False on any write error, and
    // without writing after a cancel.
    bool writeRows(QFile &file, const QtCSV::StringData &data) const;

    // Whether the user cancelled; the report then adds no table rows.
    bool cancelled() const;
    // Progress in sections (see LongWork).
    void expectSteps(int steps) const;
    void advance() const;

    QSharedPointer<CTest> test() const;
    bool singleAnalyte() const;
    QChar separator() const;
    QList<QString> columns() const;
    QString sortColumn() const;
    Qt::SortOrder sortOrder() const;

private:
    QString formattedText(const QModelIndex &index, const NumberFormatter &formatter) const;

    QSharedPointer<CTest> m_test;
    QChar m_separator;
    bool m_singleAnalyte;
    QList<QString> m_columns;
    QString m_sortColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QList<QString> m_analytes;
    // Counts the steps of the const table makers.
    mutable LongWork m_work;
};
