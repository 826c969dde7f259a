/*
 * Runs the standard-curve panel: a tree of curves on the shared curve model, and a single-analyte
 * table and a multi-analyte table for the selected curve, with a start page shown in place of both
 * while the tree is empty. A tree selection becomes m_curveIndex, which is passed to both table
 * models. m_treeChanging and m_selecting keep the selection handler quiet while rows are being
 * removed or reset, and while the code itself selects a row. The fit-copy actions and the optimize
 * dialog become undo commands run through the test's doCommand. Table rebuilds are coalesced and
 * suspended while the panel is hidden.
 */
#include "QStandardCurveTableWidget.h"
#include "ui_QStandardCurveTableWidget.h"

#include "CAnalytes.h"
#include "CCurveFit.h"
#include "CCurveFitMap.h"
#include "CExperimentCurveItem.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CStandardCurveTreeItem.h"
#include "CTest.h"
#include "CheckBoxDelegate.h"
#include "ColorPickerDelegate.h"
#include "CurveFitPickerDelegate.h"
#include "DecimalNumberDelegate.h"
#include "DisplayFormatProxyModel.h"
#include "ExperimentPermissions.h"
#include "MultiAnalyteCurveDataModel.h"
#include "OptimizeOptionsDialog.h"
#include "QAutoFitCurveCommand.h"
#include "QOptimizeCurveFitCommand.h"
#include "QOptimizeOutliersCommand.h"
#include "QReplaceStandardCurveCommand.h"
#include "QStandardCurveTreeModel.h"
#include "RebuildScheduler.h"
#include "SecurityPolicy.h"
#include "SingleAnalyteCurveDataModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QUndoCommand>

namespace {
// The "Fit" row of the single-analyte table and the "Fit" column of the
// multi-analyte table.
const int SINGLE_FIT_ROW = 1;
// Column of the single-analyte table whose fit-row cell fitToCopy reads.
const int VALUE_COLUMN = 1;
const int MULTI_FIT_COLUMN = 1;
} // namespace

QStandardCurveTableWidget::QStandardCurveTableWidget(int experimentId, QSharedPointer<CTest> test,
                                                     QStandardCurveTreeModel *model, QWidget *parent)
    : GenericTestDataWidget(experimentId, test->experimentList(), parent)
    , ui(new Ui::QStandardCurveTableWidget)
    , m_test(std::move(test))
    , m_curveModel(model)
{
    ui->setupUi(this);
    // The editor page is shown first; toggleHelpScreen at the end of the constructor switches to
    // the start page when the tree has no curves.
    ui->stackedWidget->setCurrentWidget(ui->m_curveEditor);
    ui->m_curveTableStackedWidget->setCurrentWidget(ui->m_multiAnalytePage);
    ui->m_startHereText->viewport()->setCursor(Qt::ArrowCursor);

    ui->m_startHere->setExperimentId(experimentId);
    ui->m_startHere->setTest(m_test);

    // Before the view's selection model exists, so that these run ahead of
    // the selection model's own handling of the same signals.
    connect(m_curveModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_treeChanging = true; });
    // The flag set here is cleared by the treeChanged lambda once rowsRemoved or modelReset
    // arrives.
    connect(m_curveModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_treeChanging = true; });

    QTreeView *tree = ui->treeView;
    tree->setModel(m_curveModel);
    auto *colors = new ColorPickerDelegate(tree);
    colors->setColorOptions(CExperimentData::HALVARD_COLORS);
    tree->setItemDelegateForColumn(CStandardCurveTreeItem::COLOR_COLUMN, colors);
    tree->setItemDelegateForColumn(CStandardCurveTreeItem::VISIBLE_COLUMN, new CheckBoxDelegate(tree));
    QHeaderView *treeHeader = tree->header();
    treeHeader->setSectionResizeMode(0, QHeaderView::Interactive);
    treeHeader->setSectionResizeMode(1, QHeaderView::Stretch);
    treeHeader->setSectionResizeMode(2, QHeaderView::Stretch);
    // Sample groups appear under their curves from the start; the rowsInserted hook below does the
    // same for groups added later.
    tree->expandAll();
    tree->resizeColumnToContents(0);
    // A sample group added to a curve shows under it, as at the start.
    connect(m_curveModel, &QAbstractItemModel::rowsInserted, tree, [tree](const QModelIndex &parent) {
        tree->expand(parent);
        tree->resizeColumnToContents(0);
    });

    // The single-analyte table goes through a display-format proxy, while the multi-analyte table
    // shows its model directly.
    m_singleModel = new SingleAnalyteCurveDataModel(experimentId, m_test, this);
    m_singleProxy = new DisplayFormatProxyModel(m_test, this);
    m_singleProxy->setSourceModel(m_singleModel);
    ui->m_singleAnalyteTable->setModel(m_singleProxy);
    m_multiModel = new MultiAnalyteCurveDataModel(experimentId, m_test, this);
    ui->m_multiAnalyteTable->setModel(m_multiModel);

    // If the test has no analytes, m_analyteId keeps the value it already had.
    const QList<int> analytes = m_test->analyteList()->ids();
    if (!analytes.isEmpty())
        m_analyteId = analytes.first();
    m_singleModel->setAnalyteId(m_analyteId);

    ui->m_singleAnalyteTable->setItemDelegateForColumn(VALUE_COLUMN, new DecimalNumberDelegate(true, this));
    auto *singleFits = new CurveFitPickerDelegate(this);
    singleFits->addAction(ui->actionSet_for_All_Analytes);
    singleFits->addAction(ui->actionSet_for_All_Curves);
    // The fit picker covers a row in the single table and a column in the multi table; both offer
    // the two set-for-all actions.
    ui->m_singleAnalyteTable->setItemDelegateForRow(SINGLE_FIT_ROW, singleFits);
    auto *multiFits = new CurveFitPickerDelegate(this);
    multiFits->addAction(ui->actionSet_for_All_Analytes);
    multiFits->addAction(ui->actionSet_for_All_Curves);
    ui->m_multiAnalyteTable->setItemDelegateForColumn(MULTI_FIT_COLUMN, multiFits);

    // Connected only after setModel, because the view creates its selection model there.
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QStandardCurveTableWidget::onCurveSelectionChanged);
    // Clears the flag set by the about-to signals, then reselects a curve and picks the page for
    // the new row count; rowsInserted never sets the flag but clears it all the same.
    const auto treeChanged = [this] {
        m_treeChanging = false;
        toggleHelpScreen();
    };
    connect(m_curveModel, &QAbstractItemModel::rowsRemoved, this, treeChanged);
    connect(m_curveModel, &QAbstractItemModel::rowsInserted, this, treeChanged);
    connect(m_curveModel, &QAbstractItemModel::modelReset, this, treeChanged);
    ui->m_singleAnalyteTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // The manager announces a removal before it happens; once the
    // experiment is gone both tables read as for one without curves.
    connect(m_test->experimentList(), &CTestDataManager::dataRemoved, this, [this] {
        // Passing the same curve index again makes both models re-read the now missing experiment.
        if (!m_test->experimentList()->find(m_id)) {
            m_singleModel->setCurveIndex(m_curveIndex);
            m_multiModel->setCurveIndex(m_curveIndex);
        }
    });

    // The dialog is a child of this widget and is reused for every optimize request; acceptance is
    // handled in onOptimizeDialogAccepted.
    m_optimizeDialog = new OptimizeOptionsDialog(this);
    connect(m_optimizeDialog, &QDialog::accepted, this, &QStandardCurveTableWidget::onOptimizeDialogAccepted);

    // A well edit announces itself with several signals; the tables rebuild
    // once per turn, and not at all while the panel is not shown.
    for (RebuildScheduler *scheduler : {m_singleModel->rebuildScheduler(), m_multiModel->rebuildScheduler()})
        scheduler->setCoalescing(true);
    // Applies the suspension that matches the current visibility before the first show or hide
    // event.
    updateRebuildSuspension();

    // Sets the page and selects the first curve before any user action.
    toggleHelpScreen();
}

QStandardCurveTableWidget::~QStandardCurveTableWidget()
{
    delete ui;
}

QStandardCurveTreeModel *QStandardCurveTableWidget::curveModel() const
{
    return m_curveModel;
}

SingleAnalyteCurveDataModel *QStandardCurveTableWidget::singleAnalyteModel() const
{
    return m_singleModel;
}

MultiAnalyteCurveDataModel *QStandardCurveTableWidget::multiAnalyteModel() const
{
    return m_multiModel;
}

OptimizeOptionsDialog *QStandardCurveTableWidget::optimizeDialog() const
{
    return m_optimizeDialog;
}

int QStandardCurveTableWidget::analyteId() const
{
    return m_analyteId;
}

int QStandardCurveTableWidget::curveIndex() const
{
    return m_curveIndex;
}

bool QStandardCurveTableWidget::isSingleAnalyteView() const
{
    return m_singleAnalyteView;
}

void QStandardCurveTableWidget::switchToSingleAnalyteView()
{
    ui->m_curveTableStackedWidget->setCurrentWidget(ui->m_singleAnalytePage);
    m_singleAnalyteView = true;
}

void QStandardCurveTableWidget::switchToMultiAnalyteView()
{
    ui->m_curveTableStackedWidget->setCurrentWidget(ui->m_multiAnalytePage);
    m_singleAnalyteView = false;
}

void QStandardCurveTableWidget::filterValueChanged(const QString &value)
{
    setAnalyteName(value);
}

void QStandardCurveTableWidget::nameChanged(int id)
{
    GenericTestDataWidget::nameChanged(id);
}

void QStandardCurveTableWidget::setAnalyteId(int analyteId)
{
    m_analyteId = analyteId;
    m_singleModel->setAnalyteId(analyteId);
}

void QStandardCurveTableWidget::setAnalyteName(const QString &name)
{
    const CAnalytes *analytes = m_test->analyteList();
    // A name missing from the current names gives -1, for example a filter value that matches no
    // analyte.
    const int position = analytes->currentNames().indexOf(name);
    setAnalyteId(position < 0 ? -1 : analytes->idAt(position));
}

void QStandardCurveTableWidget::onCurveSelectionChanged()
{
    // While the tree is changing, its indexes are stale; while m_selecting is set,
    // selectFirstCurve's own select would re-enter this handler.
    if (m_selecting || m_treeChanging)
        return;
    QItemSelectionModel *selection = ui->treeView->selectionModel();
    int curveIndex = 0;
    QModelIndex first;
    // The first valid selected index wins. A sample-group row maps to its parent curve, so group
    // row 2 under curve row 1 gives curveIndex 1.
    for (const QModelIndex &index : selection->selectedIndexes()) {
        if (index.isValid()) {
            first = index;
            break;
        }
    }
    if (!first.isValid()) {
        // With nothing selected, the first curve is selected and index 0 is used on this pass; an
        // empty tree also leaves 0.
        selectFirstCurve();
    } else {
        curveIndex = first.parent().isValid() ? first.parent().row() : first.row();
    }
    m_curveIndex = curveIndex;
    m_singleModel->setCurveIndex(curveIndex);
    m_multiModel->setCurveIndex(curveIndex);
}

void QStandardCurveTableWidget::toggleHelpScreen()
{
    if (m_treeChanging)
        return;
    const bool hasCurves = m_curveModel->rowCount() > 0;
    ui->stackedWidget->setCurrentWidget(hasCurves ? static_cast<QWidget *>(ui->m_curveEditor) : ui->m_startHere);
    bool selected = false;
    // Any valid selected index counts as a selection.
    for (const QModelIndex &index : ui->treeView->selectionModel()->selectedIndexes())
        selected = selected || index.isValid();
    if (!selected)
        selectFirstCurve();
    // Called directly, because selectFirstCurve suppresses the selectionChanged handler through
    // m_selecting.
    onCurveSelectionChanged();
}

bool QStandardCurveTableWidget::selectFirstCurve()
{
    const QModelIndex first = m_curveModel->index(0, 0);
    if (!first.isValid())
        return false;
    m_selecting = true;
    // Selects the whole row and marks it current; setCurrentIndex with NoUpdate then leaves the
    // selection unchanged.
    ui->treeView->selectionModel()->select(first, QItemSelectionModel::Select | QItemSelectionModel::Current
                                                      | QItemSelectionModel::Rows);
    ui->treeView->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    m_selecting = false;
    return true;
}

bool QStandardCurveTableWidget::currentCurve(CExperimentCurveItem *curve) const
{
    const CExperimentData *experiment = m_test->experimentList()->find(m_id);
    if (!experiment)
        return false;
    const QList<CExperimentCurveItem> curves = experiment->orderedStandards();
    // The curve index can lag behind the experiment's list, for example after curves are removed;
    // out of range means no current curve.
    if (m_curveIndex < 0 || m_curveIndex >= curves.size())
        return false;
    *curve = curves.at(m_curveIndex);
    return true;
}

QString QStandardCurveTableWidget::fitToCopy() const
{
    // The stored fit, as the model shows it: a rebuild still waiting for
    // the next turn runs first.
    if (m_singleAnalyteView) {
        m_singleModel->rebuildScheduler()->flush();
        return m_singleModel->index(SINGLE_FIT_ROW, VALUE_COLUMN).data().toString();
    }
    const QModelIndex current = ui->m_multiAnalyteTable->currentIndex();
    if (!current.isValid())
        return QString();
    // A rebuild resets the table and with it the current cell: the row is
    // read first. Rows follow the analytes manager, so it names the same
    // analyte afterwards.
    const int row = current.row();
    m_multiModel->rebuildScheduler()->flush();
    // The fit cell of the current row, also when the analyte's name is the
    // current cell: a name is no fit.
    return m_multiModel->index(row, MULTI_FIT_COLUMN).data().toString();
}

void QStandardCurveTableWidget::on_actionSet_for_All_Analytes_triggered()
{
    // Does nothing unless a curve is selected in the tree.
    if (!ui->treeView->selectionModel()->hasSelection())
        return;
    CExperimentCurveItem curve;
    if (!currentCurve(&curve))
        return;
    const QString fitText = fitToCopy();
    if (fitText.isEmpty())
        return;
    // Not null here, because currentCurve has just found the same experiment.
    const CExperimentData *experiment = m_test->experimentList()->find(m_id);
    CCurveFitMap fit = curve.fit();
    // Every analyte in the curve's fit map gets the single copied fit.
    fit.setCurveFitForAll(CCurveFit::curveFitStringToEnum(fitText));
    const QString standard = curve.standardName();
    // Whether the standard is one of the plate list's local groups; passed on to the command.
    const bool local = m_test->plateList()->localGroupNames().contains(standard);
    // One undoable step that replaces the curve at m_curveIndex, keeping its standard and colour
    // and changing only the fits.
    m_test->doCommand(new QReplaceStandardCurveCommand(m_id, m_test->experimentList(), m_curveIndex, standard, fit,
                                                       experiment->colorForStandardCurve(m_curveIndex), local));
}

void QStandardCurveTableWidget::on_actionSet_for_All_Curves_triggered()
{
    if (!ui->treeView->selectionModel()->hasSelection())
        return;
    const CExperimentData *experiment = m_test->experimentList()->find(m_id);
    if (!experiment)
        return;
    const QList<CExperimentCurveItem> curves = experiment->orderedStandards();
    if (curves.isEmpty())
        return;
    const QString fitText = fitToCopy();
    if (fitText.isEmpty())
        return;
    const CCurveFit::FitOption option = CCurveFit::curveFitStringToEnum(fitText);
    const QList<QString> localNames = m_test->plateList()->localGroupNames();
    // The replacements are children of this command, so a single undo reverts every curve;
    // doCommand receives only the parent.
    auto *parent = new QUndoCommand(QStringLiteral("Set Fit for All Curves"));
    for (int i = 0; i < curves.size(); ++i) {
        CCurveFitMap fit = curves.at(i).fit();
        fit.setCurveFitForAll(option);
        const QString standard = curves.at(i).standardName();
        // Created with parent as its owner; the parent runs it in turn with its siblings.
        new QReplaceStandardCurveCommand(m_id, m_test->experimentList(), i, standard, fit,
                                         experiment->colorForStandardCurve(i), localNames.contains(standard), parent);
    }
    m_test->doCommand(parent);
}

void QStandardCurveTableWidget::on_m_singleSetAllAnalytesButton_clicked()
{
    ui->actionSet_for_All_Analytes->trigger();
}

void QStandardCurveTableWidget::on_m_singleSetAllCurvesButton_clicked()
{
    ui->actionSet_for_All_Curves->trigger();
}

void QStandardCurveTableWidget::on_m_singleOptimizeButton_clicked()
{
    CExperimentCurveItem curve;
    if (!currentCurve(&curve))
        return;
    // Both outlier choices mark wells: only for a standard on a plate of
    // the test, and only for a user who may mark outliers.
    const bool onPlate = m_test->plateList()->findPlateIdForGroup(curve.standardName()) >= 0;
    // The option is offered only if both conditions hold; whatever the user picks is read back
    // when the dialog is accepted.
    m_optimizeDialog->setOutlierRemovalEnabled(onPlate && mayMarkOutliers());
    m_optimizeDialog->show();
}

void QStandardCurveTableWidget::on_m_multiOptimizeButton_clicked()
{
    // Both buttons open the same dialog for the current curve.
    on_m_singleOptimizeButton_clicked();
}

void QStandardCurveTableWidget::onOptimizeDialogAccepted()
{
    CExperimentCurveItem curve;
    if (!currentCurve(&curve))
        return;
    const bool fit = m_optimizeDialog->optimizeFit();
    const bool outliers = m_optimizeDialog->removeOutliers();
    // The permission is checked again on accept; without it, the whole request is dropped,
    // including any fit optimisation.
    if (outliers && !mayMarkOutliers())
        return;
    const QString standard = curve.standardName();
    // Analyte -1: every analyte of the test, also in the single-analyte view.
    QUndoCommand *command = nullptr;
    // Both choices map to the auto-fit command, fit alone to curve-fit optimisation, and outliers
    // alone to outlier optimisation; with neither, no command is run.
    if (fit && outliers)
        command = new QAutoFitCurveCommand(m_id, m_test, standard, curve.fit(), -1);
    else if (fit)
        command = new QOptimizeCurveFitCommand(m_id, m_test, standard, curve.fit(), -1);
    else if (outliers)
        command = new QOptimizeOutliersCommand(m_id, m_test, standard, curve.fit(), -1);
    if (command)
        m_test->doCommand(command);
}

bool QStandardCurveTableWidget::mayMarkOutliers() const
{
    const QSharedPointer<SecurityPolicy> policy = m_test->securityPolicy();
    // A test with no security policy grants no permission.
    return policy && policy->hasPermission(ExperimentPermissions::MarkOutliers);
}

void QStandardCurveTableWidget::showEvent(QShowEvent *event)
{
    GenericTestDataWidget::showEvent(event);
    // Runs after the base class, when isVisible already reflects the new state.
    updateRebuildSuspension();
}

void QStandardCurveTableWidget::hideEvent(QHideEvent *event)
{
    GenericTestDataWidget::hideEvent(event);
    updateRebuildSuspension();
}

void QStandardCurveTableWidget::updateRebuildSuspension()
{
    // Hidden with its tool-box item not current, or with the whole page.
    const bool hidden = !isVisible();
    // Both schedulers follow the same visibility, so neither table rebuilds while the panel is
    // hidden.
    m_singleModel->rebuildScheduler()->setSuspended(hidden);
    m_multiModel->rebuildScheduler()->setSuspended(hidden);
}
