/*
 * Wires the audit table to its view and draws the Time column through a delegate whose time spec
 * follows the UTC toggle. The Sign button is enabled from maySign() whenever a test is set, and
 * the check is repeated on each click before a modal QSignFileDialog is shown through UserPrompts.
 */
#include "QAuditTrailWidget.h"
#include "ui_QAuditTrailWidget.h"

#include "CTest.h"
#include "QAuditTrailTableModel.h"
#include "QDateTimeDelegate.h"
#include "QSignFileDialog.h"
#include "SecurityPolicy.h"
#include "UserPrompts.h"

#include <QDateTime>
#include <QHeaderView>

namespace {

// The permission number asked of the test's security policy before signing is allowed.
const int SIGN_PERMISSION = 101;

} // namespace

QAuditTrailWidget::QAuditTrailWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::QAuditTrailWidget)
    , m_model(new QAuditTrailTableModel(this))
    , m_timeDelegate(new QDateTimeDelegate(this))
{
    m_ui->setupUi(this);
    m_ui->m_auditTrailView->setModel(m_model);
    m_ui->m_auditTrailView->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_ui->m_auditTrailView->setItemDelegateForColumn(QAuditTrailTableModel::TimeColumn, m_timeDelegate);
    // The "t" format gives the zone name in force when the widget is built. It is not updated
    // afterwards.
    m_ui->m_localTimeButton->setText(tr("Local Time (") + QDateTime::currentDateTime().toString(QStringLiteral("t"))
                                     + QLatin1Char(')'));
    // Nothing to sign before a test is set.
    m_ui->m_signButton->setEnabled(false);
}

QAuditTrailWidget::~QAuditTrailWidget()
{
    delete m_ui;
}

bool QAuditTrailWidget::maySign() const
{
    // A missing test or missing policy counts as no permission to sign.
    return m_test && m_test->securityPolicy() && m_test->securityPolicy()->hasPermission(SIGN_PERMISSION);
}

void QAuditTrailWidget::setTest(QSharedPointer<CTest> test)
{
    m_test = std::move(test);
    m_model->setTest(m_test);
    // The button state is computed after the model has been switched to the new test.
    m_ui->m_signButton->setEnabled(maySign());
}

void QAuditTrailWidget::on_m_utcTimeButton_toggled(bool checked)
{
    m_timeDelegate->setTimeSpec(checked ? Qt::UTC : Qt::LocalTime);
    // The model's data is unchanged, so only a repaint is needed for the delegate to redraw the
    // times in the new spec.
    m_ui->m_auditTrailView->viewport()->update();
}

void QAuditTrailWidget::on_m_signButton_clicked()
{
    // The permission may have been withdrawn since the test was set.
    if (!maySign())
        return;
    // The dialog has no parent. It is deleted once exec returns.
    auto *dialog = new QSignFileDialog(m_test, nullptr);
    dialog->setModal(true);
    UserPrompts::instance()->exec(dialog);
    dialog->deleteLater();
}
