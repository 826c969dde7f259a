#pragma once

#include <QList>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>

class CTest;
class QWidget;

// The report options a page's table export asks for, decided the same way on
// the analysis page and the raw-data page: the stored column option of the
// report kind, and for an Excel report of the single-analyte view the
// analytes when the user wants to be asked.
namespace PageReportOptions {

struct Options
{
    // The visible columns in their on-screen order and sort, rather than
    // every column in model order.
    bool columnsAsDisplayed = false;
    // Names of the analytes the report covers.
    QList<QString> analytes;
};

// Shows the report-options dialog (through the prompt seam) when the stored
// option of reportKey is to ask or the analytes are to be asked; otherwise
// the stored option decides. The column answer and the don't-ask-again box
// count only when the dialog asked about columns; a ticked box stores the
// answer and writes the user settings at once. Sets cancelled when the user
// cancelled the dialog.
Options ask(QWidget *parent, const QSharedPointer<CTest> &test, const QString &reportKey,
            bool singleAnalyteView, bool &cancelled);

// The column question alone, on a dialog that also carries an (empty)
// analytes tab and has no parent; asked only when the stored option of
// reportKey is to ask.
bool askColumnsAsDisplayed(const QSharedPointer<CTest> &test, const QString &reportKey, bool &cancelled);

} // namespace PageReportOptions

Q_DECLARE_METATYPE(PageReportOptions::Options)
