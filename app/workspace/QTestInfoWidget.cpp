/*
 * Shows the test's data file path and header items on one page and an editable analyte table on
 * the other, switched by the option list.
 */
#include "QTestInfoWidget.h"
#include "ui_QTestInfoWidget.h"

#include "AnalytesTableDelegate.h"
#include "CTest.h"
#include "InfoItem.h"
#include "RenameAnalytesTableModel.h"

#include <QHeaderView>
#include <QToolBar>

QTestInfoWidget::QTestInfoWidget(QSharedPointer<CTest> test, QWidget *parent)
    : ToolbarListenerWidget(parent)
    , m_test(test)
    , ui(new Ui::QTestInfoWidget)
{
    ui->setupUi(this);

    // Without a test, the source file row is still shown with an empty path, and the table gets no
    // model.
    const QString path = m_test ? m_test->dataFilePath() : QString();
    ui->m_testInfoHeader->addHeaderItem(
        InfoItem(QStringLiteral("Source File Name"), QList<QString>{path}, InfoItem::SingleValue));
    if (m_test)
        ui->m_testInfoHeader->addHeaderItems(m_test->dataFileHeader());

    if (m_test) {
        ui->m_tableView->setModel(new RenameAnalytesTableModel(m_test, this));
        ui->m_tableView->setItemDelegate(new AnalytesTableDelegate(this));
        ui->m_tableView->resizeColumnsToContents();
        ui->m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }

    // Each row of the option list selects the stacked page at the same index.
    connect(ui->m_testInfoOptions, &QListWidget::currentRowChanged, ui->stackedWidget,
            &QStackedWidget::setCurrentIndex);
    ui->m_testInfoOptions->setCurrentRow(0);
    ui->stackedWidget->setCurrentIndex(0);
}

QTestInfoWidget::~QTestInfoWidget()
{
    delete ui;
}

QList<QString> QTestInfoWidget::getMultiAnalyteFilterOptions() const
{
    // Offers one fixed "N/A" entry.
    return {QStringLiteral("N/A")};
}

void QTestInfoWidget::configureActionBar(QToolBar *toolBar)
{
    // Hides the toolbar it is given.
    if (toolBar)
        toolBar->hide();
}

QString QTestInfoWidget::viewName() const
{
    return QStringLiteral("Test Info");
}
