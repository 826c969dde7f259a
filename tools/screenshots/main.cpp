// Renders the program's pages, views and dialogs offscreen into PNG files,
// for a person to check: screenshots OUTDIR [FILE]. Without FILE it opens
// the shared full test of the test support, saved as a results file. A
// workbook is opened as each kind its importers read; a damaged copy of the
// file shows the refusal and the window it leaves as it was.

#include "AnalyzeExperimentWidget.h"
#include "Application.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CFinalReportWriter.h"
#include "CExperiments.h"
#include "CNoSecurityPolicy.h"
#include "CPlates.h"
#include "CTest.h"
#include "CreditsDialog.h"
#include "ExcelDataTypeDialog.h"
#include "ExperimentAnalysisListWidget.h"
#include "ImportStandardCurveDialog.h"
#include "GenericInputFactory.h"
#include "LuminexFactory.h"
#include "MainWorkspace.h"
#include "MetaTypes.h"
#include "OptimizeOptionsDialog.h"
#include "QExperimentsTreeModel.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "QStandardCurveSeries.h"
#include "QStandardCurveTreeModel.h"
#include "SampleGroupSeries.h"
#include "WellSeries.h"
#include "EditReplicatesDialog.h"
#include "CUserConfigurationFile.h"
#include "FlagDataRule.h"
#include "PlateAnalysisListWidget.h"
#include "PlateEditorWidget.h"
#include "PlateExperimentStackedWidget.h"
#include "QSelectOutliersCommand.h"
#include "QWellPlateWidget.h"
#include "ResultsWidget.h"
#include "QuorinResources.h"
#include "QAboutDialog.h"
#include "QEditMetadataWidget.h"
#include "RawDataWidget.h"
#include "ReportOptionsDialog.h"
#include "RenameAnalyteCommand.h"
#include "SelectAnalytesDialog.h"
#include "ScreenshotPrompts.h"
#include "Startup.h"
#include "CurveCharts.h"
#include "CurveEditorShots.h"
#include "ExcelWorkbookShots.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "CInstrumentConfigurationFile.h"
#include "InstrumentSettingsDialog.h"
#include "QAuditTrailWidget.h"
#include "QLoginDialog.h"
#include "QSignFileDialog.h"
#include "QWellSelectionDialog.h"
#include "UserSettingsDialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QComboBox>
#include <QLineSeries>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTreeView>
#include <QHeaderView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QUndoStack>
#include <QTreeView>
#include <QUndoStack>
#include <QToolBox>

#include <cstdio>
#include <memory>

namespace {

// A menu as the user sees it when it drops down.
void grabMenu(MainWorkspace &window, const char *objectName, const QDir &out, const QString &name,
              QStringList *written)
{
    QMenu *menu = window.findChild<QMenu *>(QString::fromLatin1(objectName));
    if (!menu)
        return;
    menu->popup(window.mapToGlobal(QPoint(0, 0)));
    writeGrab(menu, out, name, written);
    menu->hide();
}

// A label made safe for a file name.
QString fileNamePart(QString text)
{
    text = text.toLower();
    text.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    return text;
}

// The title as a window frame shows it: the placeholder becomes the mark.
QString shownTitle(const QWidget &window)
{
    QString title = window.windowTitle();
    return title.replace(QStringLiteral("[*]"), window.isWindowModified() ? QStringLiteral("*") : QString());
}

void trigger(MainWorkspace &window, const char *objectName)
{
    if (QAction *action = window.findChild<QAction *>(QString::fromLatin1(objectName)))
        action->trigger();
    QApplication::processEvents();
}


bool isWorkbook(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx");
}

// The kinds of workbook ("Source Data Type": true for the generic input
// template, false for the Bio-Plex export) whose importer reads the file; a
// file may be either or both. One that neither reads is opened as a Bio-Plex
// export, so the pictures show the refusal.
QList<bool> workbookKinds(const QString &path, const QSharedPointer<SecurityPolicy> &policy)
{
    QList<bool> kinds;
    for (const bool generic : {false, true}) {
        std::unique_ptr<ResultsFactory> importer;
        if (generic)
            importer = std::make_unique<GenericInputFactory>();
        else
            importer = std::make_unique<LuminexFactory>();
        importer->setSecurityPolicy(policy);
        importer->extractResults(QUrl::fromLocalFile(path));
        if (importer->result())
            kinds << generic;
    }
    if (kinds.isEmpty())
        kinds << false;
    return kinds;
}

// Per plate, the wells that belong to a group, as the plate map names them:
// what the opened file laid out.
QStringList groupedWells(const MainWorkspace &window, const QString &name)
{
    QStringList lines;
    const QSharedPointer<CTest> test = window.test();
    if (!test)
        return lines;
    const CPlates *plates = test->plateList();
    for (int i = 0; i < plates->size(); ++i) {
        const CPlateData *plate = plates->at(i);
        if (!plate)
            continue;
        QStringList wells;
        for (const CWellLocation &location : plate->locations()) {
            if (plate->wellAt(location).group().type() != CGroupData::Blank)
                wells << location.toString();
        }
        lines << name + QStringLiteral(" grouped wells of ") + plate->name() + QStringLiteral(": ")
                + wells.join(QLatin1Char(' '));
    }
    return lines;
}

// A damaged copy of the file in the folder: cut to a third of its length,
// or, for delimited text (which reads at any length), text of no known
// layout. Empty when it could not be written.
QString writeDamagedCopy(const QString &path, const QString &folder)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    const QFileInfo info(path);
    const QByteArray bytes = info.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0
        ? QByteArray("This line is no part of any export.\n")
        : source.read(source.size() / 3);
    const QString damaged = QDir(folder).filePath(QStringLiteral("damaged.") + info.suffix());
    QFile target(damaged);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size())
        return QString();
    return damaged;
}

// The Results tab on the plates: the plate list chosen by mouse, the editor
// pages of the 96-well plate and of a quadrant of the 384-well plate, and
// the group dialog over a standard's wells.
void resultsPages(MainWorkspace &window, const QDir &out, QStringList *written)
{
    auto *area = qobject_cast<ResultsWidget *>(window.currentTab());
    const QSharedPointer<CTest> test = window.test();
    if (!area || !test)
        return;
    auto *tree = area->plateList()->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!tree || !tree->model())
        return;
    const auto choose = [&](const QModelIndex &index) {
        tree->scrollTo(index);
        tree->setCurrentIndex(index);
        QApplication::processEvents();
    };
    for (int row = 0; row < tree->model()->rowCount(); ++row) {
        const QModelIndex plateRow = tree->model()->index(row, 0);
        const CPlateData *plate = test->plateList()->at(test->plateList()->indexOf(plateRow.data().toString()));
        if (!plate)
            continue;
        if (plate->plateSize() == CPlateData::Plate384) {
            choose(tree->model()->index(1, 0, plateRow));
            writeGrab(&window, out, QStringLiteral("04d-results-plate-384-quadrant-2"), written);
            continue;
        }
        choose(plateRow);
        writeGrab(&window, out, QStringLiteral("04b-results-plate-96"), written);
        // A standard of the plate: its wells selected, then Group As Standard.
        for (const CGroupData &group : plate->groups()) {
            if (group.type() != CGroupData::StandardCurve)
                continue;
            auto *page = qobject_cast<PlateEditorWidget *>(area->stack()->currentWidget());
            if (!page)
                break;
            page->selectWellsWithGroup(group.name());
            QApplication::processEvents();
            writeGrab(&window, out, QStringLiteral("04c-results-plate-96-standard-selected"), written);
            if (QAction *standard = page->findChild<QAction *>(QStringLiteral("actionGroup_As_Standard")))
                standard->trigger();
            if (auto *dialog = page->findChild<EditReplicatesDialog *>()) {
                QApplication::processEvents();
                writeGrab(dialog, out, QStringLiteral("04e-group-dialog-standard"), written);
                dialog->reject();
            }
            break;
        }
    }
    // Back to the page the window opened with.
    area->selectInitialItem();
    QApplication::processEvents();
}

// The Experiments panel on its own: the test's experiments opened with
// their curves and sample groups; a local curve's context menu with its
// Optimize submenu open over it; and the optimise-options dialog.
void experimentPanel(MainWorkspace &window, const QDir &out, QStringList *written)
{
    const QSharedPointer<CTest> test = window.test();
    if (!test)
        return;
    ExperimentAnalysisListWidget list;
    list.setModel(new QExperimentsTreeModel(test, &list));
    list.resize(340, 560);
    list.show();
    writeGrab(&list, out, QStringLiteral("32-experiment-list"), written);

    QTreeView *tree = list.treeView();
    QExperimentsTreeModel *model = list.model();
    QModelIndex curve;
    for (int row = 0; row < model->rowCount() && !curve.isValid(); ++row) {
        const QModelIndex experiment = model->index(row, 0);
        for (int child = 0; child < model->rowCount(experiment) && !curve.isValid(); ++child) {
            if (model->isLocalCurve(child, experiment))
                curve = model->index(child, 0, experiment);
        }
    }
    if (curve.isValid()) {
        tree->scrollTo(curve);
        tree->setCurrentIndex(curve);
        const QPoint point = tree->visualRect(curve).center();
        emit tree->customContextMenuRequested(point);
        QApplication::processEvents();
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QMenu *optimize = nullptr;
        if (menu) {
            for (QAction *action : menu->actions()) {
                if (action->menu())
                    optimize = action->menu();
            }
        }
        if (menu && optimize) {
            menu->setActiveAction(optimize->menuAction());
            optimize->popup(menu->mapToGlobal(menu->actionGeometry(optimize->menuAction()).topRight()));
            QApplication::processEvents();
            // The panel with both menus where they opened, in one picture.
            const QPoint origin = list.mapToGlobal(QPoint(0, 0));
            const QRect menuRect(menu->pos() - origin, menu->size());
            const QRect subRect(optimize->pos() - origin, optimize->size());
            const QRect whole = QRect(QPoint(0, 0), list.size()).united(menuRect).united(subRect);
            QImage image(whole.size(), QImage::Format_ARGB32);
            image.fill(QApplication::palette().color(QPalette::Window));
            QPainter painter(&image);
            painter.drawPixmap(-whole.topLeft(), list.grab());
            painter.drawPixmap(menuRect.topLeft() - whole.topLeft(), menu->grab());
            painter.drawPixmap(subRect.topLeft() - whole.topLeft(), optimize->grab());
            painter.end();
            const QString path = out.filePath(QStringLiteral("33-experiment-curve-menu.png"));
            if (image.save(path) && written)
                written->append(path);
        }
        if (menu)
            menu->close();
        QApplication::processEvents();
    }

    OptimizeOptionsDialog options(&window);
    options.show();
    writeGrab(&options, out, QStringLiteral("34-optimize-options"), written);
    options.hide();
}
// The results of a measured plate of curves (every well read): both trees
// of its first quantitative page, with a standard replicate excluded so that
// struck-out rows show, and the tables of its relative-potency page.
// The page of an experiment without standard curves: both messages.
void experimentWithoutCurve(MainWorkspace &window, ResultsWidget *area, const QDir &out, QStringList *written)
{
    CExperiments *experiments = window.test()->experimentList();
    const QString name = QStringLiteral("No Curves Yet");
    const int id = experiments->add(name);
    area->stack()->showExperimentResults(name, QString(), QString());
    QApplication::processEvents();
    QApplication::processEvents();
    writeGrab(&window, out, QStringLiteral("44-experiment-without-curve"), written);
    experiments->remove(id);
    QApplication::processEvents();
}

// The multi-analyte view of a page first built in it, as a user meets it:
// the window switched to Multi-Analyte, Add Experiment, then the plate's
// first standard dropped on the new page; its responses picked in the value
// box, the tree at its left and scrolled to its right, every number whole,
// and the grid of charts in two halves.
// The window is left in the single-analyte view without the experiment.
void multiAnalyteFirstPage(MainWorkspace &window, ResultsWidget *area, const QDir &out, QStringList *written)
{
    const QSharedPointer<CTest> test = window.test();
    CExperiments *experiments = test->experimentList();
    const int before = experiments->size();
    const int steps = test->undoStack()->index();
    trigger(window, "actionSwitch_to_Multi_Analyte");
    const auto restore = qScopeGuard([&window, &test, steps] {
        trigger(window, "actionSwitch_to_Single_Analyte");
        while (test->undoStack()->index() > steps)
            test->undoStack()->undo();
        QApplication::processEvents();
    });
    auto *add = area->experimentList()->findChild<QToolButton *>(QStringLiteral("m_newExperimentButton"));
    if (!add)
        return;
    add->click();
    QApplication::processEvents();
    if (experiments->size() != before + 1)
        return;
    area->experimentList()->selectExperiment(before);
    QApplication::processEvents();
    auto *page = qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget());
    QString standard;
    for (const CGroupData &group : test->plateList()->at(0)->groups()) {
        if (standard.isEmpty() && group.type() == CGroupData::StandardCurve)
            standard = group.name();
    }
    auto *charts = page ? page->findChild<QStackedWidget *>(QStringLiteral("m_chartStackedWidget")) : nullptr;
    if (!charts || standard.isEmpty())
        return;
    // The drop as the plate list's drag delivers it, on the page's message.
    QWidget *target = charts->currentWidget();
    QMimeData data;
    data.setData(Application::MIME_DRAG_DROP_GROUP, standard.toUtf8());
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // The responses, the widest numbers, picked in the window's value box.
    if (auto *box = window.findChild<QComboBox *>(QStringLiteral("m_comboBox"))) {
        const int response = box->findText(test->responseLabel());
        if (response >= 0)
            box->setCurrentIndex(response);
        QApplication::processEvents();
        QApplication::processEvents();
    }
    writeGrab(&window, out, QStringLiteral("41c-multi-analyte-first-built"), written);
    QAbstractItemView *tree = page->multiAnalyteTreeView();
    tree->horizontalScrollBar()->setValue(tree->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    writeGrab(&window, out, QStringLiteral("41d-multi-analyte-first-built-right"), written);
    tree->horizontalScrollBar()->setValue(0);
}

// The report options dialog on both tabs and as the PDF report asks for
// analytes; then the PDF report of the page's experiment for its first two
// analytes (the first with an excluded well), with replicate rows, and its
// pages as pictures (pdftoppm, when installed).
void reportShots(QWidget *window, AnalyzeExperimentWidget *page, const QSharedPointer<CTest> &test, const QDir &out,
                 QStringList *written)
{
    {
        ReportOptionsDialog options(true, true, window);
        options.setTest(test);
        options.show();
        writeGrab(&options, out, QStringLiteral("27b-report-options-columns"), written);
        if (auto *tabs = options.findChild<QTabWidget *>(QStringLiteral("m_optionsTabWidget"))) {
            tabs->setCurrentIndex(1);
            writeGrab(&options, out, QStringLiteral("27c-report-options-analytes"), written);
        }
    }
    {
        ReportOptionsDialog analytes(false, true, window);
        analytes.setWindowTitle(QStringLiteral("PDF Report - Select Analytes"));
        analytes.setTest(test);
        analytes.show();
        writeGrab(&analytes, out, QStringLiteral("27d-pdf-report-select-analytes"), written);
    }
    const QList<QString> names = test->analyteList()->currentNames().mid(0, 2);
    const QString pdfPath = out.filePath(QStringLiteral("50-pdf-report.pdf"));
    QFile pdf(pdfPath);
    CFinalReportWriter writer(page->experimentId(), test, window);
    if (!writer.writeReport(pdf, names, true)) {
        std::fprintf(stderr, "The PDF report could not be written: %s\n", qPrintable(writer.lastError()));
        return;
    }
    written->append(pdfPath);
    QProcess pages;
    pages.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdfPath,
                                            out.filePath(QStringLiteral("50-pdf-report-page"))});
    if (!pages.waitForFinished(120000) || pages.exitCode() != 0) {
        std::fprintf(stderr, "pdftoppm (poppler-utils) did not draw the report's pages\n");
        return;
    }
    for (const QString &picture :
         out.entryList({QStringLiteral("50-pdf-report-page*.png")}, QDir::Files, QDir::Name))
        written->append(out.filePath(picture));
}

// A measured plate of curves (every well read) with its experiments, saved
// as a results file in the environment's folder; empty when it could not be
// written.
QString measuredCurvesFile(const TestSupport::TestEnvironment &environment)
{
    const QSharedPointer<CTest> fixture = environment.makeTest();
    const int plateId = TestSupport::CurvePlate::build(*fixture->plateList(), *fixture->analyteList());
    TestSupport::CurvePlate::markRun(*fixture->plateList(), plateId);
    TestSupport::CurvePlate::addExperiments(*fixture->experimentList(), *fixture->analyteList());
    bool ok = false;
    const QByteArray bytes = TestSupport::writeTest(fixture.data(), true, &ok);
    const QString path = QDir(environment.folder()).filePath(QStringLiteral("Measured curves.quorin"));
    QFile file(path);
    if (!ok || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The window as the program starts with a file named on its command line:
// the file opened as the window is made, the window shown, then the event
// loop. Grabbed inside that loop's reach, as the user sees it, at the
// common laptop sizes and a large screen; each in both analyte modes.
void startUpWindow(const TestSupport::TestEnvironment &environment, const QSharedPointer<SecurityPolicy> &policy,
                   const QDir &out, QStringList *written)
{
    const QString path = measuredCurvesFile(environment);
    if (path.isEmpty())
        return;
    MainWorkspace window(policy, path);
    if (!window.test())
        return;
    const auto runLoop = [&window](int turns) {
        QEventLoop loop;
        QTimer turn;
        int left = turns;
        QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
            if (--left <= 0 && window.windowHandle() && window.windowHandle()->isExposed())
                loop.quit();
        });
        turn.start(0);
        loop.exec();
    };
    // Without processing events outside the loop, which would run the
    // deletions the program's loop holds back.
    const auto grabInLoop = [&](const QString &name) {
        runLoop(20);
        const QString file = out.filePath(name + QStringLiteral(".png"));
        if (window.grab().save(file) && written)
            written->append(file);
    };
    window.resize(1280, 800);
    window.show();
    grabInLoop(QStringLiteral("03b-start-up-1280x800"));
    for (const QSize &size : {QSize(1280, 800), QSize(1366, 768), QSize(1920, 1080)}) {
        const QString suffix = QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
        window.resize(size);
        grabInLoop(QStringLiteral("03c-window-single-analyte-") + suffix);
        trigger(window, "actionSwitch_to_Multi_Analyte");
        grabInLoop(QStringLiteral("03d-window-multi-analyte-") + suffix);
        trigger(window, "actionSwitch_to_Single_Analyte");
    }
}

void experimentResults(const TestSupport::TestEnvironment &environment, const QSharedPointer<SecurityPolicy> &policy,
                       const QDir &out, QStringList *written)
{
    const QString path = measuredCurvesFile(environment);
    if (path.isEmpty())
        return;

    MainWorkspace window(policy, QString());
    window.resize(1600, 900);
    window.show();
    if (!window.openFile(QUrl::fromLocalFile(path)) || !window.test())
        return;
    const QSharedPointer<CTest> test = window.test();
    auto *area = qobject_cast<ResultsWidget *>(window.currentTab());
    if (!area)
        return;
    // Std 1's second level, first replicate, excluded for the first analyte.
    CPlates *plates = test->plateList();
    test->doCommand(new QSelectOutliersCommand(plates->idAt(0), {{CWellLocation(QStringLiteral("A2")), true}},
                                               plates, test->analyteList()->idAt(0)));
    QApplication::processEvents();
    QApplication::processEvents();
    auto *page = qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget());
    if (!page)
        return;
    // The page's stacked views, shown in turn through the window's view
    // switch, so that its button and value box say what the page shows.
    const auto showView = [&window](AnalyzeExperimentWidget *shown, QAbstractItemView *view) {
        trigger(window, view == shown->multiAnalyteTreeView() ? "actionSwitch_to_Multi_Analyte"
                                                              : "actionSwitch_to_Single_Analyte");
        QApplication::processEvents();
    };
    // The replicate set with the excluded well open, scrolled into view.
    const auto openExcluded = [](QAbstractItemView *view, int locationColumn) {
        auto *tree = qobject_cast<QTreeView *>(view);
        if (!tree)
            return;
        QAbstractItemModel *model = tree->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex top = model->index(row, 0);
            if (model->index(0, locationColumn, top).data().toString() == QLatin1String("A2")) {
                tree->expand(top);
                tree->scrollTo(top, QAbstractItemView::PositionAtTop);
                return;
            }
        }
    };
    QAbstractItemView *single = page->singleAnalyteTreeView();
    QAbstractItemView *multi = page->multiAnalyteTreeView();
    showView(page, single);
    openExcluded(single, 2);
    writeGrab(&window, out, QStringLiteral("40-quantitative-single-analyte"), written);
    // Its statistics, flags and exclusions, further right.
    single->horizontalScrollBar()->setValue(single->horizontalScrollBar()->maximum());
    writeGrab(&window, out, QStringLiteral("40b-quantitative-single-analyte-right"), written);
    showView(page, multi);
    openExcluded(multi, 2);
    writeGrab(&window, out, QStringLiteral("41-quantitative-multi-analyte"), written);
    multi->horizontalScrollBar()->setValue(multi->horizontalScrollBar()->maximum());
    writeGrab(&window, out, QStringLiteral("41b-quantitative-multi-analyte-right"), written);
    showView(page, single);
    reportShots(&window, page, test, out, written);

    multiAnalyteFirstPage(window, area, out, written);

    area->stack()->showExperimentResults(TestSupport::CurvePlate::potencyExperimentName(), QString(), QString());
    QApplication::processEvents();
    if (auto *potency = qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget())) {
        showView(potency, potency->singleAnalyteTreeView());
        writeGrab(&window, out, QStringLiteral("42-relative-potency-single-analyte"), written);
        showView(potency, potency->multiAnalyteTreeView());
        writeGrab(&window, out, QStringLiteral("43-relative-potency-multi-analyte"), written);
        showView(potency, potency->singleAnalyteTreeView());
    }
    experimentWithoutCurve(window, area, out, written);
    window.test()->undoStack()->clear();
    window.setWindowModified(false);
}

// The raw-data and excluded-wells pages on the open test, single and
// side-by-side tables, with a flag rule on every raw signal (above 100) so
// that flagged cells show; the test's excluded wells show struck out. The
// user's flag rules are put back afterwards.
void rawDataAndExcludedPages(MainWorkspace &window, const QDir &out, QStringList *written)
{
    const QSharedPointer<CTest> test = window.test();
    if (!test || !test->userConfigurationFile())
        return;
    const QList<QString> names = test->rawDataColumnNames();
    const auto rules = test->userConfigurationFile()->autoFlagRules();
    if (!names.isEmpty()) {
        QList<FlagDataRule> above;
        for (const QString &name : names)
            above << FlagDataRule(name, FlagDataRule::GreaterThan, 100.0);
        auto flagged = rules;
        flagged.insert(test->dataSourceName(), above);
        test->userConfigurationFile()->setAutoFlagRules(flagged);
    }
    trigger(window, "actionRaw_Data");
    trigger(window, "actionSwitch_to_Single_Analyte");
    writeGrab(&window, out, QStringLiteral("05d-raw-data-single-flagged"), written);
    trigger(window, "actionSwitch_to_Multi_Analyte");
    writeGrab(&window, out, QStringLiteral("05e-raw-data-multi-flagged"), written);
    trigger(window, "actionQC");
    writeGrab(&window, out, QStringLiteral("06b-excluded-wells-multi"), written);
    trigger(window, "actionSwitch_to_Single_Analyte");
    writeGrab(&window, out, QStringLiteral("06c-excluded-wells-single"), written);
    test->userConfigurationFile()->setAutoFlagRules(rules);
}

} // namespace

// The standard-curve chart of the first quantitative experiment, one per
// analyte, built as the report writers build it (the analysis page is
// still to come): the LLoQ line on, one marker selected and the callout of
// the first curve shown.
void curveCharts(const QSharedPointer<CTest> &test, const QString &prefix, const QDir &out, QStringList *written)
{
    if (!test)
        return;
    const CExperiments *experiments = test->experimentList();
    int experimentId = -1;
    for (int i = 0; i < experiments->size() && experimentId < 0; ++i) {
        if (experiments->at(i)->type() == CExperimentData::Quantitative)
            experimentId = experiments->idAt(i);
    }
    if (experimentId < 0)
        return;
    const QList<int> analytes = test->analyteList()->ids();
    for (int analyte : analytes) {
        QStandardCurveChartView view;
        auto *chart = new QStandardCurveChart;
        chart->setDrawLLoQLine(true);
        auto *model = new QStandardCurveTreeModel(experimentId, test, chart);
        model->setAnalyteId(analyte);
        chart->watchStandardCurveModel(model);
        view.setChart(chart);
        view.resize(900, 600);
        view.show();
        QApplication::processEvents();
        for (const auto &curve : chart->curves()) {
            const auto groups = curve->sampleGroupSeries();
            if (!groups.isEmpty() && groups.first()->normalSeries()->count() > 2) {
                groups.first()->selectPoint(groups.first()->normalSeries()->at(2));
                break;
            }
        }
        if (!chart->curves().isEmpty()) {
            QLineSeries *line = chart->curves().first()->curveLine();
            if (line->count() > 0)
                emit line->hovered(line->at(line->count() / 3), true);
        }
        // The hover reaches the curve a turn later; replaced items go.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const CAnalyteData *data = test->analyteList()->find(analyte);
        writeGrab(&view, out, prefix + fileNamePart(data ? data->name() : QString::number(analyte)), written);
    }
}

// The external-curve import dialog with a results file read: its plates
// and Standard Curve groups listed, one ticked; then a file whose analytes
// share no marker number with the open test.
void importCurveDialog(const TestSupport::TestEnvironment &environment, const QDir &out, QStringList *written)
{
    const QSharedPointer<CTest> source = TestSupport::CurveChartScene::make(environment).test;
    const QSharedPointer<CTest> test = environment.makeTest();
    const QList<int> sourceAnalytes = source->analyteList()->ids();
    for (int i = 0; i < sourceAnalytes.size(); ++i) {
        source->analyteList()->setMarkerNumber(sourceAnalytes.at(i), 30 + i);
        const int own = test->analyteList()->add(QStringLiteral("Analyte %1").arg(i + 1));
        test->analyteList()->setMarkerNumber(own, 30 + i);
    }
    const int second = source->plateList()->add(QStringLiteral("Plate 2"));
    source->plateList()->changePlateSize(second, CPlateData::Plate96);
    TestSupport::addLogisticStandards(*source, second, 0, QStringLiteral("Std 2"),
                                      {{sourceAnalytes.first(), TestSupport::CurveChartScene::CURVE_4PL}}, 1000, 3,
                                      8, 2);
    bool ok = false;
    const QByteArray bytes = TestSupport::writeTest(source.data(), true, &ok);
    const QUrl url = QUrl::fromLocalFile(QDir(environment.folder()).filePath(QStringLiteral("Other run.quorin")));
    const QSharedPointer<CTest> unrelated = environment.makeTest();
    unrelated->analyteList()->setMarkerNumber(unrelated->analyteList()->add(QStringLiteral("Far")), 99);
    const QByteArray unrelatedBytes = TestSupport::writeTest(unrelated.data(), true, &ok);
    const QUrl unrelatedUrl = QUrl::fromLocalFile(QDir(environment.folder()).filePath(QStringLiteral("Unrelated.quorin")));
    if (!ok)
        return;
    environment.policy()->setFile(url, bytes);
    environment.policy()->setFile(unrelatedUrl, unrelatedBytes);

    ImportStandardCurveDialog dialog(test);
    dialog.show();
    environment.policy()->setOpenFileAnswer(url);
    if (auto *browse = dialog.findChild<QPushButton *>(QStringLiteral("m_openRawDataFileBtn")))
        browse->click();
    if (auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        if (auto *model = qobject_cast<QStandardItemModel *>(tree->model());
            model && model->rowCount() > 0 && model->item(0)->rowCount() > 0)
            model->item(0)->child(0)->setCheckState(Qt::Checked);
    }
    QApplication::processEvents();
    writeGrab(&dialog, out, QStringLiteral("42-import-external-curve"), written);
    environment.policy()->setOpenFileAnswer(unrelatedUrl);
    if (auto *browse = dialog.findChild<QPushButton *>(QStringLiteral("m_openRawDataFileBtn")))
        browse->click();
    QApplication::processEvents();
    writeGrab(&dialog, out, QStringLiteral("42b-import-external-curve-no-match"), written);
    environment.policy()->setOpenFileAnswer(QUrl());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    registerQuorinMetaTypes();
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "Usage: screenshots OUTDIR [FILE]\n");
        return 2;
    }
    Startup::setApplicationIdentity();
    initQuorinResources();
    Startup::addApplicationFonts();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    const QDir out(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1])));
    if (!QDir().mkpath(out.absolutePath())) {
        std::fprintf(stderr, "Cannot create %s\n", qPrintable(out.absolutePath()));
        return 1;
    }

    // Settings of a sandbox, so nothing of the user's changes; the window
    // reads the algorithm configuration's place from them.
    TestSupport::TestEnvironment environment;
    if (!environment.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(environment.error()));
        return 1;
    }
    {
        // Only an administrator writes the configuration's place; the
        // window's own settings read it from the system-scope file.
        QSettings store(QSettings::IniFormat, QSettings::SystemScope, QCoreApplication::organizationName(),
                        QCoreApplication::applicationName());
        store.setValue(QStringLiteral("AlgorithmConfigFileLocation"), environment.configPath());
        store.sync();
    }

    QString path;
    if (argc >= 3) {
        path = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    } else {
        const QSharedPointer<CTest> fixture = TestSupport::buildFullTest(environment);
        bool ok = false;
        const QByteArray bytes = TestSupport::writeTest(fixture.data(), true, &ok);
        path = QDir(environment.folder()).filePath(QStringLiteral("Full test.quorin"));
        QFile file(path);
        if (!ok || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "Cannot write the fixture test\n");
            return 1;
        }
    }

    ScreenshotPrompts prompts(out);
    UserPrompts::install(&prompts);
    QStringList written;
    QStringList titles;

    QSharedPointer<SecurityPolicy> policy(new CNoSecurityPolicy(nullptr));
    const QList<bool> kinds = isWorkbook(path) ? workbookKinds(path, policy) : QList<bool>{false};
    prompts.setWorkbookKind(kinds.first());
    {
        MainWorkspace window(policy, QString());
        window.resize(1280, 800);
        window.show();
        writeGrab(&window, out, QStringLiteral("01-welcome"), &written);
        titles << QStringLiteral("01-welcome: ") + shownTitle(window);
        grabMenu(window, "menuFile", out, QStringLiteral("02-file-menu-empty"), &written);

        // The full test was saved with the secure features on.
        prompts.expect(QStringLiteral("03-secure-file-question"), QMessageBox::Yes);
        window.openFile(QUrl::fromLocalFile(path));
        prompts.expect(QString());
        writeGrab(&window, out, QStringLiteral("04-results-tab"), &written);
        titles << QStringLiteral("04-results-tab: ") + shownTitle(window);
        titles << groupedWells(window, QStringLiteral("04-results-tab"));
        resultsPages(window, out, &written);
        experimentPanel(window, out, &written);
        curveCharts(window.test(), QStringLiteral("40-curve-chart-"), out, &written);
        excelWorkbooks(window.test(), out, &written);
        // Noise-free standards of known logistics, with controls and unknowns.
        curveCharts(TestSupport::CurveChartScene::make(environment).test, QStringLiteral("40b-curve-chart-known-"), out,
                    &written);
        experimentResults(environment, policy, out, &written);
        startUpWindow(environment, policy, out, &written);
        curveEditorShots(environment, policy, out, &written);
        importCurveDialog(environment, out, &written);
        // A damaged file is refused with a message, and the open test stays.
        const QString damaged = writeDamagedCopy(path, environment.folder());
        if (!damaged.isEmpty()) {
            prompts.expect(QStringLiteral("04f-damaged-file-refused"), QMessageBox::Ok);
            window.openFile(QUrl::fromLocalFile(damaged));
            prompts.expect(QString());
            writeGrab(&window, out, QStringLiteral("04g-after-damaged-file"), &written);
            titles << QStringLiteral("04g-after-damaged-file: ") + shownTitle(window);
        }
        trigger(window, "actionRaw_Data");
        writeGrab(&window, out, QStringLiteral("05-raw-data-tab"), &written);
        // The raw-data page's side panel with its "Table Columns" section.
        if (auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("m_analysisWorkspace"))) {
            if (auto *rawData = qobject_cast<RawDataWidget *>(tabs->currentWidget())) {
                QToolBox *panel = rawData->sidePanelWidget();
                panel->setCurrentIndex(panel->count() - 1);
                writeGrab(panel, out, QStringLiteral("05b-raw-data-table-columns"), &written);
                trigger(window, "actionSwitch_to_Multi_Analyte");
                writeGrab(panel, out, QStringLiteral("05c-raw-data-table-columns-multi-analyte"), &written);
                trigger(window, "actionSwitch_to_Single_Analyte");
            }
        }
        trigger(window, "actionQC");
        writeGrab(&window, out, QStringLiteral("06-excluded-wells-tab"), &written);
        rawDataAndExcludedPages(window, out, &written);
        trigger(window, "actionTest_Info");
        writeGrab(&window, out, QStringLiteral("07-test-info-tab"), &written);
        if (auto *options = window.findChild<QListWidget *>(QStringLiteral("m_testInfoOptions"))) {
            options->setCurrentRow(1);
            writeGrab(&window, out, QStringLiteral("07b-test-info-analytes"), &written);
            options->setCurrentRow(0);
        }
        trigger(window, "actionAnalysis");

        // One real edit, so the title carries the mark and Edit names it.
        if (QSharedPointer<CTest> test = window.test()) {
            CAnalytes *analytes = test->analyteList();
            if (analytes->size() > 0) {
                const int id = analytes->idAt(0);
                const QString old = analytes->currentNames().first();
                test->doCommand(new RenameAnalyteCommand(old, old + QStringLiteral(" (renamed)"), id, analytes));
            }
        }
        QApplication::processEvents();
        writeGrab(&window, out, QStringLiteral("08-after-edit"), &written);
        // The metadata editor on the test's first plate.
        if (QSharedPointer<CTest> test = window.test(); test && test->plateList()->size() > 0) {
            QEditMetadataWidget metadata(test->plateList()->idAt(0), test->plateList(), true);
            metadata.resize(400, 300);
            metadata.show();
            QApplication::processEvents();
            writeGrab(&metadata, out, QStringLiteral("08b-metadata-editor"), &written);
        }
        titles << QStringLiteral("08-after-edit: ") + shownTitle(window);
        grabMenu(window, "menuFile", out, QStringLiteral("09-file-menu"), &written);
        grabMenu(window, "menuEdit", out, QStringLiteral("10-edit-menu"), &written);
        grabMenu(window, "menuView", out, QStringLiteral("11-view-menu"), &written);
        grabMenu(window, "menuHelp", out, QStringLiteral("12-help-menu"), &written);
        trigger(window, "actionSwitch_to_Multi_Analyte");
        writeGrab(&window, out, QStringLiteral("13-multi-analyte"), &written);
        trigger(window, "actionSwitch_to_Single_Analyte");

        QAboutDialog *about = window.aboutDialog();
        about->show();
        writeGrab(about, out, QStringLiteral("14-about"), &written);
        about->creditsDialog()->show();
        writeGrab(about->creditsDialog(), out, QStringLiteral("15-credits"), &written);
        about->creditsDialog()->hide();
        about->hide();

        prompts.expect(QStringLiteral("16-close-question"), QMessageBox::Cancel);
        trigger(window, "actionClose");

        // The settings dialogs, each page of the user settings.
        UserSettingsDialog *userSettings = window.userSettingsDialog();
        userSettings->updateFromSettingsFile();
        userSettings->show();
        if (auto *pages = userSettings->findChild<QListWidget *>(QStringLiteral("m_settingsList"))) {
            for (int row = 0; row < pages->count(); ++row) {
                pages->setCurrentRow(row);
                // The flag rules show the "Generic" data source's table.
                for (QComboBox *box : userSettings->findChildren<QComboBox *>()) {
                    const int generic = box->findText(QStringLiteral("Generic"));
                    if (generic >= 0)
                        box->setCurrentIndex(generic);
                }
                writeGrab(userSettings, out,
                          QStringLiteral("20-user-settings-%1-%2").arg(row + 1).arg(fileNamePart(pages->item(row)->text())),
                          &written);
            }
        }
        userSettings->hide();
        InstrumentSettingsDialog *instrumentSettings = window.instrumentSettingsDialog();
        instrumentSettings->show();
        writeGrab(instrumentSettings, out, QStringLiteral("21-application-settings"), &written);
        instrumentSettings->hide();

        if (QSharedPointer<CTest> test = window.test()) {
            QSignFileDialog sign(test, &window);
            sign.show();
            writeGrab(&sign, out, QStringLiteral("22-sign-file"), &written);
            sign.hide();
            QAuditTrailWidget audit;
            audit.setTest(test);
            audit.resize(1100, 500);
            audit.show();
            writeGrab(&audit, out, QStringLiteral("23-audit-trail"), &written);
            // The plate list on its own, every plate open with its groups.
            PlateAnalysisListWidget plates;
            plates.setTest(test);
            plates.resize(320, 520);
            plates.show();
            writeGrab(&plates, out, QStringLiteral("31-plate-list"), &written);
        }
        {
            QLoginDialog login;
            login.setSecurityPolicy(policy.data());
            login.show();
            writeGrab(&login, out, QStringLiteral("24-login"), &written);
        }
        if (QSharedPointer<CTest> test = window.test()) {
            SelectAnalytesDialog selectAnalytes(&window);
            selectAnalytes.setTest(test);
            selectAnalytes.show();
            writeGrab(&selectAnalytes, out, QStringLiteral("27-select-analytes"), &written);
        }
        {
            // The question asked for every .xls or .xlsx file.
            ExcelDataTypeDialog dataType(&window);
            dataType.show();
            writeGrab(&dataType, out, QStringLiteral("26-source-data-type"), &written);
            titles << QStringLiteral("26-source-data-type: ") + dataType.windowTitle();
        }
        {
            // The one-well chooser over an empty 96-well plate.
            QWellSelectionDialog wellSelection(8, 12, &window);
            wellSelection.setCurrentIndex(2, 4);
            wellSelection.show();
            writeGrab(&wellSelection, out, QStringLiteral("30-well-selection"), &written);
            titles << QStringLiteral("30-well-selection: ") + wellSelection.windowTitle();
        }

        // The lock screen, then the unlock dialog for the logged-on user.
        window.lock();
        writeGrab(&window, out, QStringLiteral("19-lock-screen"), &written);
        prompts.expect(QStringLiteral("25-unlock"), QMessageBox::Cancel, QDialog::Accepted);
        trigger(window, "actionLock_Workspace");
        prompts.expect(QString());
    }
    // A workbook that reads as either kind: the other kind too.
    for (qsizetype i = 1; i < kinds.size(); ++i) {
        MainWorkspace window(policy, QString());
        window.resize(1280, 800);
        window.show();
        prompts.setWorkbookKind(kinds.at(i));
        window.openFile(QUrl::fromLocalFile(path));
        const QString name = QStringLiteral("04h-results-tab-") + (kinds.at(i) ? QStringLiteral("generic")
                                                                               : QStringLiteral("bioplex"));
        writeGrab(&window, out, name, &written);
        titles << name + QStringLiteral(": ") + shownTitle(window);
        titles << groupedWells(window, name);
    }
    prompts.setWorkbookKind(kinds.first());
    {
        // The dark palette is installed at start-up, before any window.
        const QPalette light = QApplication::palette();
        QApplication::setPalette(Startup::darkPalette());
        MainWorkspace window(policy, QString());
        window.resize(1280, 800);
        window.show();
        writeGrab(&window, out, QStringLiteral("17-dark-mode-welcome"), &written);
        prompts.expect(QStringLiteral("18-dark-mode-secure-file-question"), QMessageBox::Yes);
        window.openFile(QUrl::fromLocalFile(path));
        prompts.expect(QString());
        writeGrab(&window, out, QStringLiteral("18-dark-mode"), &written);
        grabMenu(window, "menuView", out, QStringLiteral("18-dark-mode-view-menu"), &written);
        titles << QStringLiteral("18-dark-mode: ") + shownTitle(window);
        QApplication::setPalette(light);
    }
    UserPrompts::install(nullptr);
    titles += prompts.boxTitles();

    // Offscreen windows have no frame: their titles go into a text file.
    QFile titleFile(out.filePath(QStringLiteral("titles.txt")));
    if (titleFile.open(QIODevice::WriteOnly | QIODevice::Text))
        titleFile.write(titles.join(QLatin1Char('\n')).toUtf8() + '\n');

    written += prompts.written();
    written.sort();
    for (const QString &file : std::as_const(written))
        std::printf("%s\n", qPrintable(file));
    return 0;
}
