/*
 * Builds one section of the PDF report as an HTML string that only grows. The constructor writes
 * the heading, then each appendTable or appendImage call adds its piece to the end, and toString
 * returns everything added so far. Table cells get their text from toFormattedString, which uses
 * the section's NumberFormatter, so setNumberFormatter and setTableCellPadding must be called
 * before the tables they should affect.
 */
#include "PdfReportSection.h"

#include "CUserRoles.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QUrl>

namespace {

// Both styles keep cells top-aligned and differ only in horizontal alignment, so a later style
// suffix such as italics or strike-through can simply be appended.
const QString RIGHT_STYLE = QStringLiteral("text-align:right; vertical-align:top;");
const QString LEFT_STYLE = QStringLiteral("text-align:left; vertical-align:top;");

} // namespace

// For title "Ct & Tm", level 2 and class "x" the fragment is "<h2 class='x'>Ct &amp; Tm</h2><p
// style='margin-bottom:10px'/>". An empty class leaves the attribute out.
PdfReportSection::PdfReportSection(const QString &title, int level, const QString &cssClass)
    : m_title(title)
    , m_level(level)
{
    // With two placeholders, arg takes QStrings, so the level is turned into a string first; the
    // one-placeholder branch can pass the int directly.
    m_html = cssClass.isEmpty() ? QStringLiteral("<h%1>").arg(level)
                                : QStringLiteral("<h%1 class='%2'>").arg(QString::number(level), cssClass);
    m_html += title.toHtmlEscaped();
    m_html += QStringLiteral("</h%1><p style='margin-bottom:10px'/>").arg(level);
}

PdfReportSection::~PdfReportSection() = default;

// A header cell is right-aligned only when its alignment role sets the AlignRight bit. Its text is
// escaped but not number-formatted.
QString PdfReportSection::headerCell(const QVariant &alignment, const QVariant &text) const
{
    return QStringLiteral("<th style='") + (isRightAligned(alignment) ? RIGHT_STYLE : LEFT_STYLE)
           + QStringLiteral("'>") + text.toString().toHtmlEscaped() + QStringLiteral("</th>");
}

// The whole table is built in a local string and added to m_html in one step, after the closing
// tag.
void PdfReportSection::appendTable(QAbstractItemModel *model, Qt::Orientation orientation, const QString &cssClass,
                                   const QString &footnote)
{
    QString html = QStringLiteral("<table");
    // The default of -1 writes no cellpadding attribute, so the renderer's own padding applies.
    if (m_tableCellPadding >= 0)
        html += QStringLiteral(" cellpadding='%1'").arg(m_tableCellPadding);
    if (!cssClass.isEmpty())
        html += QStringLiteral(" class='%1'").arg(cssClass);
    html += QLatin1Char('>');

    const int rows = model->rowCount();
    const int columns = model->columnCount();
    // Horizontal: one header row from the column headers, then one body row per model row. Each
    // body cell is styled from its alignment, the replicate role and a struck-out font.
    if (orientation == Qt::Horizontal) {
        html += QStringLiteral("<thead><tr>");
        for (int c = 0; c < columns; ++c)
            html += headerCell(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole),
                               model->headerData(c, Qt::Horizontal, Qt::DisplayRole));
        html += QStringLiteral("</tr></thead><tbody>");
        for (int r = 0; r < rows; ++r) {
            html += QStringLiteral("<tr>");
            for (int c = 0; c < columns; ++c) {
                const QModelIndex index = model->index(r, c);
                QString style = isRightAligned(index.data(Qt::TextAlignmentRole)) ? RIGHT_STYLE : LEFT_STYLE;
                // Replicate wells print in italics at the base size, under
                // their smaller summary rows.
                style += index.data(CUserRoles::ReplicateRole).toBool() ? QStringLiteral(" font-style:italic;")
                                                                        : QStringLiteral(" font-size: 7pt;");
                const QVariant font = index.data(Qt::FontRole);
                // A cell whose font role is struck out keeps that line-through in the PDF.
                if (font.canConvert<QFont>() && font.value<QFont>().strikeOut())
                    style += QStringLiteral(" text-decoration:line-through;");
                html += QStringLiteral("<td style='") + style + QStringLiteral("'>")
                        + toFormattedString(index).toHtmlEscaped() + QStringLiteral("</td>");
            }
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</tbody>");
    } else {
        // Vertical: there is no head or body section. Each row opens with its vertical header as a
        // th, followed by plain cells with alignment only, without the replicate or font styling.
        for (int r = 0; r < rows; ++r) {
            html += QStringLiteral("<tr>");
            html += headerCell(model->headerData(r, Qt::Vertical, Qt::TextAlignmentRole),
                               model->headerData(r, Qt::Vertical, Qt::DisplayRole));
            for (int c = 0; c < columns; ++c) {
                const QModelIndex index = model->index(r, c);
                html += QStringLiteral("<td style='")
                        + (isRightAligned(index.data(Qt::TextAlignmentRole)) ? RIGHT_STYLE : LEFT_STYLE)
                        + QStringLiteral("'>") + toFormattedString(index).toHtmlEscaped() + QStringLiteral("</td>");
            }
            html += QStringLiteral("</tr>");
        }
    }
    // The footnote cell spans the model's column count and prints at 65% of the table's font size.
    if (!footnote.isEmpty())
        html += QStringLiteral("<tfoot><tr><td colspan='") + QString::number(columns)
                + QStringLiteral("' style='font-size:65%'>") + footnote + QStringLiteral("</td></tr></tfoot>");
    html += QStringLiteral("</table>");
    m_html += html;
}

// For a width of 300 and a height of -1, the result is "<div><img src='…'
// width='300'/></div><br/>". The closing br separates one image from the next block.
void PdfReportSection::appendImage(const QUrl &url, int width, int height, const QString &cssClass)
{
    m_html += cssClass.isEmpty() ? QStringLiteral("<div>") : QStringLiteral("<div class='%1'>").arg(cssClass);
    m_html += QStringLiteral("<img src='%1'").arg(url.toString());
    if (width >= 0)
        m_html += QStringLiteral(" width='%1'").arg(width);
    if (height >= 0)
        m_html += QStringLiteral(" height='%1'").arg(height);
    m_html += QStringLiteral("/></div><br/>");
}

QString PdfReportSection::toString() const
{
    return m_html;
}

// Only cells that carry a statistic role are formatted. The statistic and the cell's analyte id
// (-1 when it has none) choose the format rule, which is then applied to the display value. Any
// other cell keeps its display text unchanged.
QString PdfReportSection::toFormattedString(const QModelIndex &index) const
{
    const QVariant statistic = index.data(CUserRoles::StatisticRole);
    const QVariant display = index.data(Qt::DisplayRole);
    if (!statistic.isValid())
        return display.toString();
    const QVariant analyte = index.data(CUserRoles::AnalyteIdRole);
    const int analyteId = analyte.isValid() ? analyte.toInt() : -1;
    return m_numberFormatter.formatRuleForColumn(statistic.toString(), analyteId).formatAsString(display);
}

// An invalid variant counts as left. For AlignRight|AlignVCenter the bit test gives right, and for
// AlignHCenter it gives left.
bool PdfReportSection::isRightAligned(const QVariant &alignment) const
{
    return alignment.isValid() && (alignment.toInt() & Qt::AlignRight) != 0;
}

// Returns the formatter by value, so changing the result does not affect the section until it is
// passed to setNumberFormatter.
NumberFormatter PdfReportSection::numberFormatter() const
{
    return m_numberFormatter;
}

void PdfReportSection::setNumberFormatter(const NumberFormatter &numberFormatter)
{
    m_numberFormatter = numberFormatter;
}

int PdfReportSection::tableCellPadding() const
{
    return m_tableCellPadding;
}

// Applies only to tables appended after this call; tables already in m_html keep their padding.
void PdfReportSection::setTableCellPadding(int padding)
{
    m_tableCellPadding = padding;
}
