/*
 * Builds the Raw Data page: two empty, sortable tables stacked under a grey note, with a tool box
 * side panel to their right in a splitter. The single-analyte table takes its titles from the
 * test's raw data column names, the multi-analyte table from its current analyte names. A view
 * switch flips the stack and forwards the same switch to each side panel page that is a
 * ToolbarListener. Configuring the page shows the tool bar.
 */
#include "RawDataWidget.h"

#include "CAnalytes.h"
#include "CTest.h"

#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QToolBox>
#include <QVBoxLayout>

namespace {

// The model has no rows and one column per title. It is parented to the view, so it is deleted
// with it.
QTableView *titledTable(const QStringList &titles, QWidget *parent)
{
    auto *view = new QTableView(parent);
    auto *model = new QStandardItemModel(0, int(titles.size()), view);
    model->setHorizontalHeaderLabels(titles);
    view->setModel(model);
    view->setSortingEnabled(true);
    view->verticalHeader()->hide();
    return view;
}

} // namespace

RawDataWidget::RawDataWidget(QSharedPointer<CTest> test, QWidget *parent)
    : ToolbarListenerWidget(parent)
    , m_test(test)
    , m_stackedWidget(new QStackedWidget)
    , m_sidePanel(new QToolBox)
{
    const QStringList leading = {tr("Flag"), tr("Plate"), tr("Location"), tr("Well ID")};
    // Without a test both lists are empty, leaving only the fixed columns: six in the
    // single-analyte table and five in the multi-analyte one.
    const QStringList rawNames = m_test ? m_test->rawDataColumnNames() : QStringList();
    const QStringList analytes = m_test ? m_test->analyteList()->currentNames() : QStringList();
    m_singleAnalyteView = titledTable(leading + rawNames + QStringList{tr("Exclude"), tr("Exclude Reason")},
                                      m_stackedWidget);
    // One column per analyte between the fixed ones; three analytes give 4 + 3 + 1 = 8 columns.
    m_multiAnalyteView = titledTable(leading + analytes + QStringList{tr("Exclude")}, m_stackedWidget);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    // Neither pane can be dragged down to zero width.
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    auto *tables = new QWidget(splitter);
    auto *tablesLayout = new QVBoxLayout(tables);
    tablesLayout->setContentsMargins(0, 0, 0, 0);
    auto *note = new QLabel(tr("The raw well data of the test will be shown here."), tables);
    // Named like the label StandInPage::addPlaceholder makes.
    note->setObjectName(QStringLiteral("m_placeholderLabel"));
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("color: gray; font-size: 16px;"));
    tablesLayout->addWidget(note);
    // The single-analyte table goes in first, so the stack shows it until a switch.
    m_stackedWidget->addWidget(m_singleAnalyteView);
    m_stackedWidget->addWidget(m_multiAnalyteView);
    // Stretch 1 gives the stack the spare height under the note.
    tablesLayout->addWidget(m_stackedWidget, 1);
    splitter->addWidget(tables);

    m_sidePanel->setObjectName(QStringLiteral("toolBox"));
    m_sidePanel->setAutoFillBackground(true);
    // The side panel is never narrower than 260 pixels.
    m_sidePanel->setMinimumWidth(260);
    splitter->addWidget(m_sidePanel);
    // Extra width goes to the tables; the side panel keeps its size.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
}

RawDataWidget::~RawDataWidget() = default;

QToolBox *RawDataWidget::sidePanelWidget() const
{
    return m_sidePanel;
}

QTableView *RawDataWidget::singleAnalyteView() const
{
    return m_singleAnalyteView;
}

QTableView *RawDataWidget::multiAnalyteView() const
{
    return m_multiAnalyteView;
}

void RawDataWidget::switchToSingleAnalyteView()
{
    m_stackedWidget->setCurrentWidget(m_singleAnalyteView);
    // The stack flips first, then every listener page in the side panel gets the same call.
    forwardToSidePanel(&ToolbarListener::switchToSingleAnalyteView);
}

void RawDataWidget::switchToMultiAnalyteView()
{
    m_stackedWidget->setCurrentWidget(m_multiAnalyteView);
    forwardToSidePanel(&ToolbarListener::switchToMultiAnalyteView);
}

// Pages that are not ToolbarListeners are skipped, and the member function is called on each one
// that is, in tool box order.
void RawDataWidget::forwardToSidePanel(void (ToolbarListener::*call)())
{
    for (int index = 0; index < m_sidePanel->count(); ++index) {
        if (auto *listener = dynamic_cast<ToolbarListener *>(m_sidePanel->widget(index)))
            (listener->*call)();
    }
}

void RawDataWidget::configureActionBar(QToolBar *toolBar)
{
    if (toolBar)
        toolBar->show();
}

QString RawDataWidget::viewName() const
{
    return QStringLiteral("Raw Data");
}
