#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class CTest;

namespace Ui {
class SelectAnalytesWidget;
}

// A check list of a test's analytes, as they were when the test was set,
// with buttons that check or uncheck them all. Its owner reads the names or
// the ids of the checked analytes.
class SelectAnalytesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SelectAnalytesWidget(QWidget *parent = nullptr);
    ~SelectAnalytesWidget() override;

    // Refills the list, every analyte checked.
    void setTest(QSharedPointer<CTest> test);
    void populateList();
    QList<QString> selectedAnalyteNames() const;
    // A row the analytes manager no longer holds gives no id.
    QList<int> selectedAnalyteIds() const;

private slots:
    void on_m_selectAllButton_clicked();
    void on_m_unselectAllButton_clicked();

private:
    QSharedPointer<CTest> m_test;
    Ui::SelectAnalytesWidget *ui;
};
