/*
 * Builds the analysis page for one experiment. A horizontal splitter holds a main area on the left
 * and a QToolBox side panel on the right. The main area shows a grey placeholder label above a
 * stacked widget whose first page is the single-analyte tree view and whose second is the
 * multi-analyte view. Nothing here changes the stacked page, so the single-analyte view stays
 * current. The passed models are reparented to the widget, and the accessors return the stored
 * pointers. Renames go through the base class before the object name is rebuilt.
 */
#include "AnalyzeExperimentWidget.h"

#include "AnalyteFilterProxyModel.h"
#include "CExperiments.h"
#include "CTest.h"
#include "QStandardCurveTreeModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBox>
#include <QTreeView>
#include <QVBoxLayout>

AnalyzeExperimentWidget::AnalyzeExperimentWidget(int experimentId, QSharedPointer<CTest> test,
                                                 QStandardCurveTreeModel *curveModel,
                                                 AnalyteFilterProxyModel *singleAnalyteModel,
                                                 AnalyteFilterProxyModel *multiAnalyteModel, QWidget *parent)
    : GenericTestDataWidget(experimentId, test ? test->experimentList() : nullptr, parent)
    , m_test(test)
    , m_curveModel(curveModel)
    , m_singleAnalyteModel(singleAnalyteModel)
    , m_multiAnalyteModel(multiAnalyteModel)
{
    // Reparenting makes the widget delete these models when it is destroyed; a model already
    // parented elsewhere is moved here, and a null pointer is skipped.
    for (QObject *owned : {static_cast<QObject *>(curveModel), static_cast<QObject *>(singleAnalyteModel),
                           static_cast<QObject *>(multiAnalyteModel)}) {
        if (owned)
            owned->setParent(this);
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter);

    auto *main = new QWidget(splitter);
    auto *mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    auto *note = new QLabel(tr("The results of this experiment will be shown here."), main);
    // Fixed object names let the children be found by name with findChild.
    note->setObjectName(QStringLiteral("m_placeholderLabel"));
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("color: gray; font-size: 16px;"));
    mainLayout->addWidget(note);
    auto *views = new QStackedWidget(main);
    m_singleAnalyteView = new QTreeView(views);
    m_singleAnalyteView->setObjectName(QStringLiteral("m_singleAnalyteView"));
    m_singleAnalyteView->setModel(singleAnalyteModel);
    m_multiAnalyteView = new QTreeView(views);
    m_multiAnalyteView->setObjectName(QStringLiteral("m_multiAnalyteView"));
    m_multiAnalyteView->setModel(multiAnalyteModel);
    views->addWidget(m_singleAnalyteView);
    views->addWidget(m_multiAnalyteView);
    mainLayout->addWidget(views, 1);

    m_sidePanel = new QToolBox(splitter);
    m_sidePanel->setObjectName(QStringLiteral("m_toolBoxWidget"));
    // Index 0 is the main area and index 1 the side panel, following the order of creation, so the
    // main area takes five parts of spare width for each one of the panel.
    splitter->setStretchFactor(0, 5);
    splitter->setStretchFactor(1, 1);
    // Wide enough for the panel titles.
    m_sidePanel->setMinimumWidth(220);
}

// The child widgets and the reparented models are deleted through their QObject parent.
AnalyzeExperimentWidget::~AnalyzeExperimentWidget() = default;

QToolBox *AnalyzeExperimentWidget::sidePanelWidget() const
{
    return m_sidePanel;
}

QAbstractItemView *AnalyzeExperimentWidget::singleAnalyteTreeView() const
{
    return m_singleAnalyteView;
}

QAbstractItemView *AnalyzeExperimentWidget::multiAnalyteTreeView() const
{
    return m_multiAnalyteView;
}

QStandardCurveTreeModel *AnalyzeExperimentWidget::curveModel() const
{
    return m_curveModel;
}

AnalyteFilterProxyModel *AnalyzeExperimentWidget::singleAnalyteModel() const
{
    return m_singleAnalyteModel;
}

AnalyteFilterProxyModel *AnalyzeExperimentWidget::multiAnalyteModel() const
{
    return m_multiAnalyteModel;
}

// Both arguments are ignored.
void AnalyzeExperimentWidget::setCurveAndSampleGroup(const QString &, const QString &) {}

void AnalyzeExperimentWidget::nameChanged(int id)
{
    // The base class runs first, so m_name already holds the new name; an experiment renamed "Run
    // 1" yields "Results View: Run 1".
    GenericTestDataWidget::nameChanged(id);
    setObjectName(QStringLiteral("Results View: ") + m_name);
}
