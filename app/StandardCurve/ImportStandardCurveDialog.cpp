/*
 * Lets the user pick a results file, read it through a background task, and tick its Standard
 * Curve groups to add to the open test as external standards. Opening a file replaces
 * m_importedTest and the group tree only when the read finishes, gives a test, and shares a marker
 * number with the open test. A cancelled or failed read restores the previous file name; a file
 * with no shared marker disables OK. On OK, each ticked group, the imported plates and a
 * marker-to-analyte map go to the open test's plates manager, and the names it returns are kept.
 */
#include "ImportStandardCurveDialog.h"
#include "ui_ImportStandardCurveDialog.h"

#include "BackgroundTask.h"
#include "BinaryResultsFactory.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CGroupData.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "SecurityPolicy.h"
#include "UserPrompts.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtDebug>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// Sorted so that std::set_intersection in shareMarkerNumber can walk both lists in one pass;
// duplicates are kept.
QList<int> sortedMarkerNumbers(const CTest &test)
{
    QList<int> markers = test.analyteList()->markerNumbers();
    std::sort(markers.begin(), markers.end());
    return markers;
}

} // namespace

ImportStandardCurveDialog::ImportStandardCurveDialog(QSharedPointer<CTest> test, QWidget *parent)
    : QDialog(parent)
    , m_test(std::move(test))
    , m_ui(new Ui::ImportStandardCurveDialog)
{
    m_ui->setupUi(this);
    setWindowTitle(tr("Import External Curve"));
    // With a null test, m_userSettings stays null and both slots return early.
    if (m_test)
        m_userSettings = m_test->userConfigurationFile();
    QFont font = m_ui->m_appendLabel->font();
    font.setWeight(QFont::Normal);
    m_ui->m_appendLabel->setFont(font);
    // OK stays off until a file that shares a marker number with the test has been read.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
}

ImportStandardCurveDialog::~ImportStandardCurveDialog()
{
    delete m_ui;
}

QList<QString> ImportStandardCurveDialog::getAddedExternalNames() const
{
    return m_addedNames;
}

void ImportStandardCurveDialog::on_m_openRawDataFileBtn_clicked()
{
    if (!m_test || !m_test->securityPolicy())
        return;
    // Starts in the folder last remembered in the user settings, or at an empty URL when there are
    // none.
    const QUrl folder = m_userSettings ? m_userSettings->lastUsedSaveUrl() : QUrl();
    const QUrl url = m_test->securityPolicy()->getOpenFileUrl(this, tr("Open Results File"), folder,
                                                              CTest::RESULTS_FILE_FILTER_STRING());
    if (url.isEmpty())
        return;

    // Kept so that a cancelled or failed read can put the field back.
    const QString previousName = m_ui->m_rawDataFileEdit->text();
    m_ui->m_rawDataFileEdit->setText(url.fileName(QUrl::FullyDecoded));
    // The folder is remembered even if the read later fails.
    if (m_userSettings)
        m_userSettings->setLastUsedSaveUrl(url.adjusted(QUrl::RemoveFilename));

    // Read as long work, behind the runner's dialog: the read itself cannot
    // stop, but Cancel drops what it read and leaves the dialog as it was.
    QSharedPointer<CTest> read;
    QString error;
    QString errorDetails;
    // The task uses these local copies rather than the dialog's members.
    const QSharedPointer<SecurityPolicy> policy = m_test->securityPolicy();
    const QSharedPointer<CUserConfigurationFile> settings = m_userSettings;
    const BackgroundTask::Outcome outcome = BackgroundTask::forWindow(this)->run(
        tr("Opening ") + url.fileName(QUrl::FullyDecoded) + QStringLiteral("..."), [&]() {
            BinaryResultsFactory importer;
            importer.setSecurityPolicy(policy);
            importer.setUserConfigurationFile(settings);
            importer.extractResults(url);
            read = importer.result();
            // read is created on whichever thread runs the task; moving it to the application's
            // thread lets the dialog use it after the task ends.
            if (read)
                read->moveToThread(QCoreApplication::instance()->thread());
            error = importer.lastError();
            errorDetails = importer.lastErrorDetails();
            // The task returns an empty string; the importer's errors come out through error and
            // errorDetails instead.
            return QString();
        });
    // Any outcome other than Finished, such as a cancel, restores the name and drops whatever was
    // read.
    if (outcome != BackgroundTask::Outcome::Finished) {
        m_ui->m_rawDataFileEdit->setText(previousName);
        return;
    }

    if (!read) {
        // The field would otherwise name a file whose groups are not the
        // ones listed, and OK would import from the earlier file.
        qDebug() << "Was not successful";
        m_ui->m_rawDataFileEdit->setText(previousName);
        // Uses the importer's message when it gives one and a general text otherwise.
        const QString text = error.isEmpty()
            ? tr("The file specified doesn't seem to be valid. Please try again with a different file.")
            : error;
        // Why the file was refused, where the importer says.
        if (errorDetails.isEmpty())
            UserPrompts::instance()->warning(this, tr("Error loading file"), text);
        else
            UserPrompts::instance()->detailedMessage(this, QMessageBox::Warning, tr("Error loading file"), text,
                                                     errorDetails);
        return;
    }

    QPushButton *ok = m_ui->buttonBox->button(QDialogButtonBox::Ok);
    // When no marker number is shared, m_importedTest and the tree from any earlier file stay in
    // place, but OK is turned off.
    if (!shareMarkerNumber(*m_test, *read)) {
        ok->setEnabled(false);
        m_ui->m_appendLabel->setText(tr("No analytes with matching regions found."));
        m_ui->m_analyteMismatchWidget->show();
        return;
    }
    ok->setEnabled(true);
    m_ui->m_analyteMismatchWidget->hide();
    m_importedTest = read;
    // The old model is deleted only after the view holds the new one, so the view never points at
    // a deleted model.
    QAbstractItemModel *previous = m_ui->treeView->model();
    m_ui->treeView->setModel(buildGroupTree(*m_importedTest));
    m_ui->treeView->expandAll();
    delete previous;
}

void ImportStandardCurveDialog::on_buttonBox_accepted()
{
    // Cleared first, so an OK that is refused reports no names from an earlier OK.
    m_addedNames.clear();
    auto *tree = qobject_cast<QStandardItemModel *>(m_ui->treeView->model());
    if (m_ui->m_rawDataFileEdit->text().isEmpty() || !tree || !m_importedTest || !m_test)
        return;

    // A later analyte with the same marker number wins.
    QMap<int, int> markerToAnalyte;
    const CAnalytes *analytes = m_importedTest->analyteList();
    for (int i = 0; i < analytes->size(); ++i) {
        // Null entries are skipped; the map stores analyte ids, not list positions.
        if (const CAnalyteData *analyte = analytes->at(i))
            markerToAnalyte.insert(analyte->markerNumber(), analytes->idAt(i));
    }

    // Groups are only the second-level rows; plate rows are never checkable.
    for (int plate = 0; plate < tree->rowCount(); ++plate) {
        const QStandardItem *plateItem = tree->item(plate);
        for (int group = 0; group < plateItem->rowCount(); ++group) {
            const QStandardItem *groupItem = plateItem->child(group);
            if (groupItem->checkState() != Qt::Checked)
                continue;
            // Each ticked group is added on its own, in tree order, which is the order of the kept
            // names.
            m_addedNames << m_test->plateList()->addExternalStandard(groupItem->text(), m_importedTest->plateList(),
                                                                     markerToAnalyte);
        }
    }
    // The button box's own connection has normally accepted already; a
    // second accept would announce the end twice.
    if (result() != QDialog::Accepted)
        accept();
}

QStandardItemModel *ImportStandardCurveDialog::buildGroupTree(const CTest &imported)
{
    // Parented to the dialog, so it is freed together with the dialog at the latest.
    auto *model = new QStandardItemModel(this);
    const QList<CPlateData> plates = imported.plateList()->values();
    for (const CPlateData &plate : plates) {
        auto *plateItem = new QStandardItem(plate.name());
        plateItem->setEditable(false);
        plateItem->setCheckable(false);
        const QList<CGroupData> groups = plate.groups();
        for (const CGroupData &group : groups) {
            // Only Standard Curve groups are offered; a plate without any still gets a row with no
            // children.
            if (group.type() != CGroupData::StandardCurve)
                continue;
            auto *groupItem = new QStandardItem(group.name());
            groupItem->setEditable(false);
            groupItem->setCheckable(true);
            groupItem->setCheckState(Qt::Unchecked);
            plateItem->appendRow(groupItem);
        }
        model->appendRow(plateItem);
    }
    return model;
}

bool ImportStandardCurveDialog::shareMarkerNumber(const CTest &first, const CTest &second)
{
    const QList<int> ours = sortedMarkerNumbers(first);
    const QList<int> theirs = sortedMarkerNumbers(second);
    QList<int> common;
    // Example: markers {1,3,5} and {2,3} share 3, so the file is accepted; {1,2} and {4} share
    // nothing, so it is refused.
    std::set_intersection(ours.cbegin(), ours.cend(), theirs.cbegin(), theirs.cend(), std::back_inserter(common));
    return !common.isEmpty();
}
