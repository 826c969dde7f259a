#pragma once

#include <QDialog>
#include <QList>
#include <QSharedPointer>
#include <QString>

class CTest;

namespace Ui {
class ReportOptionsDialog;
}

// Asks, before a report is written, which columns it takes and which
// analytes it covers, on one tab each; a tab the caller does not need is
// removed. The dialog only collects the answers: the caller stores the
// don't-ask-again wish and runs the export.
class ReportOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    ReportOptionsDialog(bool showColumns, bool showAnalytes, QWidget *parent = nullptr);
    ~ReportOptionsDialog() override;

    // Lists the test's analytes on the analytes tab, every one checked.
    void setTest(QSharedPointer<CTest> test);
    QList<QString> selectedAnalyteNames() const;
    QList<int> selectedAnalyteIds() const;
    bool columnsAsDisplayed() const;
    bool dontAskAgain() const;

private:
    Ui::ReportOptionsDialog *ui;
};
