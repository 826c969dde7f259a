#pragma once

#include "NumberFormatter.h"

#include <QString>
#include <Qt>

class QAbstractItemModel;
class QModelIndex;
class QUrl;
class QVariant;

// One titled part of the PDF experiment report as an HTML fragment for Qt's
// rich-text engine: the heading, then tables built from item models and
// pictures, in document order. The report builds one per heading, takes its
// text and discards it. Heading and cell texts are escaped here, once;
// classes, picture addresses and footnotes are taken as given.
class PdfReportSection
{
public:
    PdfReportSection(const QString &title, int level, const QString &cssClass);
    virtual ~PdfReportSection();

    // Horizontal: the header is the table head and each row a record.
    // Vertical: each row starts with its vertical header (key-value lists).
    // The model is only read.
    void appendTable(QAbstractItemModel *model, Qt::Orientation orientation, const QString &cssClass,
                     const QString &footnote);
    // A negative width or height leaves that attribute out.
    void appendImage(const QUrl &url, int width, int height, const QString &cssClass);

    QString toString() const;
    // A cell's text before escaping: by the display rule of its statistic,
    // or its display text when it carries none.
    QString toFormattedString(const QModelIndex &index) const;
    bool isRightAligned(const QVariant &alignment) const;

    NumberFormatter numberFormatter() const;
    void setNumberFormatter(const NumberFormatter &numberFormatter);
    // Below 0 no cellpadding attribute is written.
    int tableCellPadding() const;
    void setTableCellPadding(int padding);

private:
    QString headerCell(const QVariant &alignment, const QVariant &text) const;

    QString m_html;
    QString m_title;
    NumberFormatter m_numberFormatter;
    int m_level;
    int m_tableCellPadding = -1;
};
