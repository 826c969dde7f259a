#pragma once

#include "LongWork.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QUrl>

class CExperimentData;
class CTest;
class QAbstractItemModel;
class QFile;
class QModelIndex;
class QPrinter;
class QWidget;

// Writes one experiment as a PDF report: the test information and the logo,
// then per chosen analyte its table, and per standard curve the chart, the
// curve table and the standards, controls and unknowns, then the analyte's
// excluded wells. The page laid out as HTML (tables from ExperimentReporter)
// is printed by Qt's rich-text engine. Made by the analysis page for one
// report and deleted afterwards.
//
// Under a runner (setLongWork) the tables are built and the PDF laid out and
// printed where the report runs, chapter by chapter, each a step of the
// work; the user can cancel between chapters and pages. Chart pictures are
// drawn on the GUI thread when their page prints and freed with their
// chapter, so a report holds one chapter's pictures at a time.
class CFinalReportWriter : public QObject
{
    Q_OBJECT

public:
    // A chart of the report: where the HTML shows it and what it pictures.
    // Chapter 0 is what precedes the first analyte's chapter.
    struct Chart
    {
        QUrl url;
        int chapter = 0;
        QString curveName;
        QList<QString> sampleGroups;
        int analyteId = -1;
    };
    // The report's HTML; each chapter starts a page, at its offset in text.
    struct Html
    {
        QString text;
        QList<Chart> charts;
        QList<qsizetype> chapterStarts;
    };

    CFinalReportWriter(int experimentId, QSharedPointer<CTest> test, QWidget *parent = nullptr);
    ~CFinalReportWriter() override;

    // The runner writeReport runs under; none by default.
    void setLongWork(const LongWork &work);

    // Prints the report for the named analytes (in the test's analyte order)
    // to file.fileName(), which the file object neither opens nor closes. The
    // PDF replaces that file only when it is complete: on false the file as
    // it was stays and lastError() says why.
    bool writeReport(QFile &file, const QList<QString> &analytes, bool includeReplicates);
    QString lastError() const;

    // The whole document without printing it, its charts named but not
    // drawn; chartSize in points.
    Html buildHtml(const QList<QString> &analytes, bool includeReplicates, const QSize &chartSize) const;
    // The picture of one chart at chartSize (points), drawn on the GUI
    // thread (a Qt Charts view is drawn there only): in steps of the work
    // from elsewhere, at once without a runner.
    QImage renderChart(const Chart &chart, const QSize &chartSize, const LongWork &work = LongWork()) const;
    // Prints the document to path, drawing its charts at chartSize; false,
    // with the reason, when the printer failed, the PDF is not complete or
    // the user cancelled.
    bool printHtml(const Html &html, const QSize &chartSize, const QString &path, QString *reason) const;

    // One results table as a level-4 section; nothing for a table without rows.
    void appendResultsSection(QString &html, const QString &title, QAbstractItemModel *model,
                              const QString &footnote) const;

    // The results tables' columns, by the test's plates, the replicate
    // option and the user's PdfHideFlags.
    QList<QString> standardsColumns(bool includeReplicates) const;
    QList<QString> unknownsColumns(bool includeReplicates) const;

    // A 16:9 chart as wide as the page, in points.
    static QSize chartSizeForPageWidth(double pageWidthPoints);
    // Sets up the report's printer: A4, PDF, the writer's resolution.
    void configurePrinter(QPrinter &printer) const;
    // ":/html/reportStyle.css", empty when it cannot be read.
    static QString styleSheet();

    static double mmToPixels(const QPrinter &printer, double value);
    QString toFormattedString(const QModelIndex &index) const;

private:
    QList<QString> finishColumns(QList<QString> columns, bool includeReplicates) const;

    int m_experimentId;
    QSharedPointer<CTest> m_test;
    int m_resolution = 100;
    double m_logoHeight = 74.0;
    QString m_logoFile = QStringLiteral(":/resources/halvard_m.png");
    CExperimentData *m_experiment = nullptr;
    int m_tableCellPadding = -1;
    QString m_lastError;
    // Counts the steps of the const builders.
    mutable LongWork m_work;
};
