#pragma once

#include <QSharedPointer>
#include <QWidget>

class CTest;
class QAuditTrailTableModel;
class QDateTimeDelegate;

namespace Ui {
class QAuditTrailWidget;
}

// The audit-trail page of one test: its records as a table, times in UTC or
// local time, and a Sign button for users allowed to sign.
class QAuditTrailWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QAuditTrailWidget(QWidget *parent = nullptr);
    ~QAuditTrailWidget() override;

    // Sign is enabled only for a test whose policy grants signing.
    void setTest(QSharedPointer<CTest> test);
    QSharedPointer<CTest> test() const { return m_test; }

private slots:
    void on_m_utcTimeButton_toggled(bool checked);
    void on_m_signButton_clicked();

private:
    bool maySign() const;

    Ui::QAuditTrailWidget *m_ui;
    QSharedPointer<CTest> m_test;
    QAuditTrailTableModel *m_model;
    QDateTimeDelegate *m_timeDelegate;
};
