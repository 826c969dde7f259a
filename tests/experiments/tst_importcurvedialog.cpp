// The external-curve import dialog: the groups of another results file
// listed by plate, ticked ones added as external standards, and files that
// do not match or cannot be read.

#include "BinaryResultsFactory.h"
#include "CAnalytes.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CurveCharts.h"
#include "DocumentUndoStack.h"
#include "ImportStandardCurveDialog.h"
#include "QAuditTrail.h"
#include "ScriptedPrompts.h"
#include "NonRegularFiles.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <cmath>
#include <memory>

namespace {

using TestSupport::Logistic;

// The space in the path is read back as the field's bare file name "source run.quorin" and as the
// remembered folder "/lab/run 7/" in listsPlatesAndGroups.
const QUrl GOOD_URL = QUrl::fromLocalFile(QStringLiteral("/lab/run 7/source run.quorin"));
const QUrl MISMATCH_URL = QUrl::fromLocalFile(QStringLiteral("/lab/other/mismatch.quorin"));
// Stored as the last-used save URL in the scene, so the first chooser opening is expected in this
// folder.
const QUrl START_FOLDER = QUrl::fromLocalFile(QStringLiteral("/lab/start/"));

// Two distinct logistic responses: B2's differs from B's, so a test can tell which analyte of
// marker 20 an imported curve came from.
const Logistic CURVE_B{20, 1.0, 80, 2000};
const Logistic CURVE_B2{50, 1.4, 300, 9000};

// The open test: analytes "X" (marker 20) and "Y" (marker 33), no plates.
// The source file: analytes "B" (20), "C" (7) and "B2" (20 again, later);
// plate "P1" with the Standard Curve groups "S1" and "S2" and a control,
// plate "P2" with an unknown only. The mismatch file: one analyte of
// marker 99 and a Standard Curve group.
struct ImportScene
{
    // Owns the fake policy and user settings that every test reads and scripts; the test, the
    // source and the mismatch file are all made from it.
    TestSupport::TestEnvironment environment;
    QSharedPointer<CTest> test;
    QSharedPointer<CTest> source;
    // Indexes returned by add, -1 until the constructor fills them; the tests use them to ask for
    // per-analyte curves.
    int analyteX = -1;
    int analyteY = -1;
    int sourceB = -1;
    int sourceB2 = -1;
    // Serialized source and mismatch files, served by the policy under GOOD_URL and MISMATCH_URL;
    // unreadableFile also cuts goodBytes in half for its truncated case.
    QByteArray goodBytes;
    QByteArray mismatchBytes;

    ImportScene()
    {
        test = environment.makeTest();
        analyteX = test->analyteList()->add(QStringLiteral("X"));
        analyteY = test->analyteList()->add(QStringLiteral("Y"));
        // X shares marker 20 with the source's B and B2, while Y's 33 appears in no source
        // analyte, so Y receives no imported responses.
        test->analyteList()->setMarkerNumber(analyteX, 20);
        test->analyteList()->setMarkerNumber(analyteY, 33);
        // Makes START_FOLDER the folder the chooser must open in on the first browse.
        environment.userSettings()->setLastUsedSaveUrl(START_FOLDER);

        source = environment.makeTest();
        CAnalytes *analytes = source->analyteList();
        sourceB = analytes->add(QStringLiteral("B"));
        const int sourceC = analytes->add(QStringLiteral("C"));
        // B2 is added after B with the same marker number, which is how the tests check that the
        // later analyte of a marker supplies the values.
        sourceB2 = analytes->add(QStringLiteral("B2"));
        analytes->setMarkerNumber(sourceB, 20);
        analytes->setMarkerNumber(sourceC, 7);
        analytes->setMarkerNumber(sourceB2, 20);
        CPlates *plates = source->plateList();
        const int p1 = plates->add(QStringLiteral("P1"));
        plates->changePlateSize(p1, CPlateData::Plate96);
        // C gets CURVE_B too, but its marker 7 matches no analyte of the open test.
        const QMap<int, Logistic> curves{{sourceB, CURVE_B}, {sourceC, CURVE_B}, {sourceB2, CURVE_B2}};
        TestSupport::addLogisticStandards(*source, p1, 0, QStringLiteral("S1"), curves, 1000, 3, 8, 2);
        TestSupport::addLogisticStandards(*source, p1, 2, QStringLiteral("S2"), curves, 500, 2, 8, 2);
        // A control group on P1 that the tree leaves out: the expected listing for P1 is "S1, S2"
        // alone.
        plates->groupWells(p1, TestSupport::wells({"E1", "E2"}), CGroupData::Control, CReplicateData(),
                           QStringLiteral("Ctl"));
        // P2 holds only an unknown group, so it still gets a plate row but with no group under it.
        const int p2 = plates->add(QStringLiteral("P2"));
        plates->changePlateSize(p2, CPlateData::Plate96);
        plates->groupWells(p2, TestSupport::wells({"A1", "A2"}), CGroupData::Unknown, CReplicateData(),
                           QStringLiteral("U"));
        // ok is checked with Q_ASSERT, which is compiled out when QT_NO_DEBUG is defined; the
        // write itself runs either way.
        bool ok = false;
        goodBytes = TestSupport::writeTest(source.data(), true, &ok);
        Q_ASSERT(ok);

        // A file whose only analyte has marker 99, shared with neither X nor Y; it produces the
        // no-matching-analytes warning.
        const QSharedPointer<CTest> other = environment.makeTest();
        const int z = other->analyteList()->add(QStringLiteral("Z"));
        other->analyteList()->setMarkerNumber(z, 99);
        const int plate = other->plateList()->add(QStringLiteral("Elsewhere"));
        other->plateList()->changePlateSize(plate, CPlateData::Plate96);
        TestSupport::addLogisticStandards(*other, plate, 0, QStringLiteral("Far"), {{z, CURVE_B}}, 1000, 3, 8, 2);
        mismatchBytes = TestSupport::writeTest(other.data(), true, &ok);
        Q_ASSERT(ok);

        // Registers the bytes at these URLs, so the dialog's read gets them from the policy rather
        // than from disk.
        environment.policy()->setFile(GOOD_URL, goodBytes);
        environment.policy()->setFile(MISMATCH_URL, mismatchBytes);
    }

    // What the importer itself says of the bytes.
    QString importerError(const QUrl &url) const
    {
        // Uses a fresh factory for each call and returns an empty string when the importer
        // produced a result, else its lastError, so a test can learn the exact text the dialog
        // should show.
        const std::unique_ptr<BinaryResultsFactory> importer(environment.makeFactory());
        importer->extractResults(url);
        return importer->result() ? QString() : importer->lastError();
    }
};

// The dialog's parts by their object names.
struct DialogParts
{
    // Each part is found by object name; the button box lookup is dereferenced at once, so it must
    // exist for the OK button to be fetched.
    explicit DialogParts(ImportStandardCurveDialog &dialog)
        : field(dialog.findChild<QLineEdit *>(QStringLiteral("m_rawDataFileEdit")))
        , browse(dialog.findChild<QPushButton *>(QStringLiteral("m_openRawDataFileBtn")))
        , warning(dialog.findChild<QWidget *>(QStringLiteral("m_analyteMismatchWidget")))
        , warningText(dialog.findChild<QLabel *>(QStringLiteral("m_appendLabel")))
        , tree(dialog.findChild<QTreeView *>(QStringLiteral("treeView")))
        , ok(dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok))
    {
    }

    // The qobject_cast yields null while the tree has no model, as before any file has been
    // listed.
    QStandardItemModel *model() const { return qobject_cast<QStandardItemModel *>(tree->model()); }

    // "plate: group, group" a plate row.
    QStringList listing() const
    {
        // Each top-level row is a plate and its children are group names; a plate without groups
        // gives "P2: ", since joining an empty list yields an empty string after the separator.
        QStringList rows;
        if (QStandardItemModel *groups = model()) {
            for (int i = 0; i < groups->rowCount(); ++i) {
                const QStandardItem *plate = groups->item(i);
                QStringList names;
                for (int j = 0; j < plate->rowCount(); ++j)
                    names << plate->child(j)->text();
                rows << plate->text() + QStringLiteral(": ") + names.join(QStringLiteral(", "));
            }
        }
        return rows;
    }

    void tick(const QString &group) const
    {
        // The name must match exactly one item anywhere in the tree, plate rows included, before
        // it is ticked.
        const QList<QStandardItem *> found = model()->findItems(group, Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        found.first()->setCheckState(Qt::Checked);
    }

    QLineEdit *field;
    QPushButton *browse;
    QWidget *warning;
    QLabel *warningText;
    QTreeView *tree;
    QPushButton *ok;
};

// Coordinates may differ by at most 1e-9 of b's value: for b.x = 100 the limit is 1e-7, and a zero
// coordinate in b demands an exact match.
bool sameCurve(const QList<QPointF> &a, const QList<QPointF> &b)
{
    // Two empty curves count as different, so a check that expects a match cannot pass on curves
    // that were never computed.
    if (a.size() != b.size() || a.isEmpty())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (std::abs(a.at(i).x() - b.at(i).x()) > 1e-9 * std::abs(b.at(i).x())
            || std::abs(a.at(i).y() - b.at(i).y()) > 1e-9 * std::abs(b.at(i).y()))
            return false;
    }
    return true;
}

} // namespace

class tst_ImportCurveDialog : public QObject
{
    Q_OBJECT

private slots:
    void initialState();
    void listsPlatesAndGroups();
    void nothingTickedAddsNothing();
    void tickedGroupsBecomeExternalStandards();
    void noCommonMarker();
    void unreadableFile_data();
    void unreadableFile();
    void notRegularFileRefused_data();
    void notRegularFileRefused();
    void cancelledChoice();
    void readAsLongWork_data();
    void readAsLongWork();
};

void tst_ImportCurveDialog::initialState()
{
    // Every test builds its own scene and dialog, so nothing carries over between slots.
    ImportScene scene;
    ImportStandardCurveDialog dialog(scene.test);
    const DialogParts parts(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Import External Curve"));
    // Before any file is chosen, OK is off, no warning shows, the tree has no model and the field
    // is empty.
    QVERIFY(!parts.ok->isEnabled());
    QVERIFY(parts.warning->isHidden());
    QVERIFY(!parts.tree->model());
    QVERIFY(parts.field->text().isEmpty());
    QCOMPARE(parts.warningText->font().weight(), QFont::Normal);
}

// The chooser is asked as the user expects; the file's plates are listed
// in order, each with its Standard Curve groups alone, unticked.
void tst_ImportCurveDialog::listsPlatesAndGroups()
{
    ImportScene scene;
    // Queues the URL the fake chooser returns on its next opening.
    scene.environment.policy()->setOpenFileAnswer(GOOD_URL);
    ImportStandardCurveDialog dialog(scene.test);
    const DialogParts parts(dialog);
    parts.browse->click();

    // The policy records each chooser opening; a single browse must open it exactly once, with
    // this caption, folder, filter and kind.
    const auto requests = scene.environment.policy()->dialogRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().caption, QStringLiteral("Open Results File"));
    QCOMPARE(requests.first().directory, START_FOLDER);
    QCOMPARE(requests.first().filter, CTest::RESULTS_FILE_FILTER_STRING());
    QCOMPARE(requests.first().chooser, TestSupport::FakeSecurityPolicy::Chooser::Open);

    // The field shows only the file name, not its folder.
    QCOMPARE(parts.field->text(), QStringLiteral("source run.quorin"));
    // The read leaves no wait cursor behind.
    QVERIFY(!QApplication::overrideCursor());
    // The remembered folder becomes the chosen file's folder, replacing START_FOLDER.
    QCOMPARE(scene.environment.userSettings()->lastUsedSaveUrl(),
             QUrl::fromLocalFile(QStringLiteral("/lab/run 7/")));
    QCOMPARE(parts.listing(), (QStringList{QStringLiteral("P1: S1, S2"), QStringLiteral("P2: ")}));
    QStandardItemModel *model = parts.model();
    // Plate rows cannot be ticked; each group row can, and starts unchecked.
    QVERIFY(!model->item(0)->isCheckable());
    for (int j = 0; j < 2; ++j) {
        QVERIFY(model->item(0)->child(j)->isCheckable());
        QCOMPARE(model->item(0)->child(j)->checkState(), Qt::Unchecked);
    }
    QVERIFY(parts.ok->isEnabled());
    QVERIFY(parts.warning->isHidden());
}

void tst_ImportCurveDialog::nothingTickedAddsNothing()
{
    ImportScene scene;
    scene.environment.policy()->setOpenFileAnswer(GOOD_URL);
    // Snapshot of the group names, compared after OK to show that nothing was added.
    const QList<QString> groupsBefore = scene.test->plateList()->allGroupNames();
    ImportStandardCurveDialog dialog(scene.test);
    QSignalSpy finished(&dialog, &QDialog::finished);
    TestSupport::ScriptedPrompts prompts;
    // The scripted answer runs in place of the modal loop with the shown dialog: browse, then OK
    // with nothing ticked.
    prompts.answerExec([](QDialog *shown) {
        const DialogParts parts(*qobject_cast<ImportStandardCurveDialog *>(shown));
        parts.browse->click();
        parts.ok->click();
    });
    // The exec goes through UserPrompts, as the page runs it, and must still report Accepted.
    QCOMPARE(UserPrompts::instance()->exec(&dialog), int(QDialog::Accepted));
    QVERIFY(dialog.getAddedExternalNames().isEmpty());
    // finished must fire once, so accepting does not close the dialog twice.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(scene.test->plateList()->allGroupNames(), groupsBefore);
}

// Run as the page runs it: ticked groups come in as "Ext: " standards in
// tree order, without undo step or audit record; each analyte takes the
// values of the last source analyte of its marker number, and one whose
// marker the source lacks has none.
void tst_ImportCurveDialog::tickedGroupsBecomeExternalStandards()
{
    ImportScene scene;
    scene.environment.policy()->setOpenFileAnswer(GOOD_URL);
    // Audit trail length before the import, compared afterwards to show that no record was added.
    const int trailBefore = int(scene.test->auditTrail()->messages().size());
    ImportStandardCurveDialog dialog(scene.test);
    TestSupport::ScriptedPrompts prompts;
    prompts.answerExec([](QDialog *shown) {
        const DialogParts parts(*qobject_cast<ImportStandardCurveDialog *>(shown));
        parts.browse->click();
        // S2 is ticked before S1, yet the names come back as S1, S2, in tree order rather than
        // tick order.
        parts.tick(QStringLiteral("S2"));
        parts.tick(QStringLiteral("S1"));
        // A real mouse press on OK rather than click(), going through the button's event handling.
        QTest::mouseClick(parts.ok, Qt::LeftButton);
    });
    QCOMPARE(UserPrompts::instance()->exec(&dialog), int(QDialog::Accepted));
    QCOMPARE(dialog.getAddedExternalNames(), (QList<QString>{QStringLiteral("Ext: S1"), QStringLiteral("Ext: S2")}));

    CPlates *plates = scene.test->plateList();
    QVERIFY(plates->standardGroupNames().contains(QStringLiteral("Ext: S1")));
    QVERIFY(plates->standardGroupNames().contains(QStringLiteral("Ext: S2")));
    QCOMPARE(scene.test->undoStack()->count(), 0);
    QCOMPARE(int(scene.test->auditTrail()->messages().size()), trailBefore);

    // The imported S1 curve for X is compared with the source's S1 curves for B and for B2 under
    // the same FourPL fit.
    const QList<QPointF> imported = plates->standardCurve(QStringLiteral("Ext: S1"), CCurveFit::FourPL,
                                                          scene.analyteX).curvePoints();
    const QList<QPointF> fromB2 = scene.source->plateList()->standardCurve(QStringLiteral("S1"), CCurveFit::FourPL,
                                                                           scene.sourceB2).curvePoints();
    const QList<QPointF> fromB = scene.source->plateList()->standardCurve(QStringLiteral("S1"), CCurveFit::FourPL,
                                                                          scene.sourceB).curvePoints();
    // B's and B2's curves must differ first, or the next check could not tell which of them X
    // took.
    QVERIFY(!sameCurve(fromB, fromB2));
    QVERIFY2(sameCurve(imported, fromB2), "X does not carry the responses of B2, the later analyte of marker 20");
    // Y's marker 33 has no source analyte, so its imported curve has no points.
    QVERIFY(plates->standardCurve(QStringLiteral("Ext: S1"), CCurveFit::FourPL, scene.analyteY)
                .curvePoints()
                .isEmpty());
}

// No marker number in common: the warning row, OK off, the newly read
// file dropped; a tree listed before stays.
void tst_ImportCurveDialog::noCommonMarker()
{
    ImportScene scene;
    auto policy = scene.environment.policy();
    ImportStandardCurveDialog dialog(scene.test);
    const DialogParts parts(dialog);

    // The mismatch file first: the warning shows, OK stays off and no tree is listed.
    policy->setOpenFileAnswer(MISMATCH_URL);
    parts.browse->click();
    QVERIFY(!parts.warning->isHidden());
    QCOMPARE(parts.warningText->text(), QStringLiteral("No analytes with matching regions found."));
    QVERIFY(!parts.ok->isEnabled());
    QVERIFY(!parts.tree->model());

    // A good file then clears the warning, enables OK and lists its groups.
    policy->setOpenFileAnswer(GOOD_URL);
    parts.browse->click();
    QVERIFY(parts.warning->isHidden());
    QVERIFY(parts.ok->isEnabled());
    QStandardItemModel *good = parts.model();
    QVERIFY(good);

    // A second mismatch keeps the good file's model and listing but names the mismatch file in the
    // field and turns OK off.
    policy->setOpenFileAnswer(MISMATCH_URL);
    parts.browse->click();
    QVERIFY(!parts.warning->isHidden());
    QVERIFY(!parts.ok->isEnabled());
    QCOMPARE(parts.model(), good);
    QCOMPARE(parts.listing(), (QStringList{QStringLiteral("P1: S1, S2"), QStringLiteral("P2: ")}));
    QCOMPARE(parts.field->text(), QStringLiteral("mismatch.quorin"));
}

// A file the importer refuses: its message shown, the field back on the
// file whose groups are listed, tree and OK as they were; OK then imports
// from that file.
void tst_ImportCurveDialog::unreadableFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("afterGoodFile");
    QTest::addColumn<bool>("importerExplains");

    // A file that is not one of ours gets no text from the importer: the
    // message the main window shows for it.
    for (const auto &[kind, explains] : {std::pair{"truncated", true}, {"empty", true}, {"not-ours", false}}) {
        for (bool after : {false, true}) {
            QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(kind),
                                                                 after ? QStringLiteral("after-good")
                                                                       : QStringLiteral("first"))))
                << QString::fromLatin1(kind) << after << explains;
        }
    }
}

void tst_ImportCurveDialog::unreadableFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, afterGoodFile);
    QFETCH(bool, importerExplains);

    ImportScene scene;
    auto policy = scene.environment.policy();
    const QUrl bad = QUrl::fromLocalFile(QStringLiteral("/lab/broken/bad file.quorin"));
    // Truncated is the first half of the good bytes, empty is zero bytes, and the last case is a
    // short payload that is not in the results format.
    if (kind == QLatin1String("truncated"))
        policy->setFile(bad, scene.goodBytes.left(scene.goodBytes.size() / 2));
    else if (kind == QLatin1String("empty"))
        policy->setFile(bad, QByteArray());
    else
        policy->setFile(bad, QByteArray("PK\x03\x04 not a results file at all", 30));
    // The importer's own message is what the box must show; for the not-ours case it has none, so
    // the dialog's generic text is expected instead.
    QString expectedError = scene.importerError(bad);
    QCOMPARE(!expectedError.isEmpty(), importerExplains);
    if (!importerExplains)
        expectedError = QStringLiteral("The file specified doesn't seem to be valid. Please try again with a different file.");

    ImportStandardCurveDialog dialog(scene.test);
    const DialogParts parts(dialog);
    // Reading a good file first gives a listed tree and an enabled OK, which the failed read must
    // leave as they were.
    if (afterGoodFile) {
        policy->setOpenFileAnswer(GOOD_URL);
        parts.browse->click();
    }
    // Field, model and OK state before the bad read, each compared after it.
    const QString fieldBefore = parts.field->text();
    QAbstractItemModel *treeBefore = parts.tree->model();
    const bool okBefore = parts.ok->isEnabled();

    TestSupport::ScriptedPrompts prompts;
    // Queues OK as the answer to the warning box the bad read raises.
    prompts.answerMessage(QMessageBox::Ok);
    policy->setOpenFileAnswer(bad);
    parts.browse->click();
    QCOMPARE(prompts.messageTitles(), QStringList{QStringLiteral("Error loading file")});
    QCOMPARE(prompts.messageTexts(), QStringList{expectedError});
    QCOMPARE(prompts.requests().first().icon, QMessageBox::Warning);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(parts.field->text(), fieldBefore);
    QCOMPARE(parts.tree->model(), treeBefore);
    QCOMPARE(parts.ok->isEnabled(), okBefore);
    QVERIFY(parts.warning->isHidden());

    // The good file listed before still imports after the failure: ticking S2 adds "Ext: S2".
    if (afterGoodFile) {
        parts.tick(QStringLiteral("S2"));
        parts.ok->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.getAddedExternalNames(), QList<QString>{QStringLiteral("Ext: S2")});
    }
}

void tst_ImportCurveDialog::notRegularFileRefused_data()
{
    // One row reads a named pipe, the other a link to /dev/zero; the reason is the text expected
    // in the box's details.
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipe") << true << "The file is not a regular file: it is a named pipe.";
    QTest::newRow("link to /dev/zero") << false << "The file is not a regular file: it is a character device.";
}

// A results file chosen from disk that is a named pipe nobody writes or a
// link to a device: the read returns at once, the box says why in its
// details, and the dialog stays as it was.
void tst_ImportCurveDialog::notRegularFileRefused()
{
    QFETCH(bool, pipe);
    QFETCH(QString, reason);

    ImportScene scene;
    auto policy = scene.environment.policy();
    // The temporary folder and the pipe or link in it are removed when the folder goes out of
    // scope.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("source.quorin"));
    QVERIFY(pipe ? TestSupport::makeNamedPipe(path) : TestSupport::makeLink(path, QStringLiteral("/dev/zero")));
    // Lets the policy read the real path on disk; it is switched back off right after the browse.
    policy->setReadsDisk(true);

    ImportStandardCurveDialog dialog(scene.test);
    const DialogParts parts(dialog);
    const QString fieldBefore = parts.field->text();
    TestSupport::ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    policy->setOpenFileAnswer(QUrl::fromLocalFile(path));
    // The refusal is also logged as a warning, which this expectation consumes so the test does
    // not fail on it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refusing .*source\\.quorin: ")));
    parts.browse->click();
    policy->setReadsDisk(false);

    // Only message boxes are counted; other prompts are left out.
    const QList<TestSupport::ScriptedPrompts::Request> boxes =
        prompts.requestsOf(TestSupport::ScriptedPrompts::Kind::Message);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, QStringLiteral("Error loading file"));
    QCOMPARE(boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(boxes.first().text,
             QStringLiteral("The file specified doesn't seem to be valid. Please try again with a different file."));
    QCOMPARE(boxes.first().detailedText, reason);
    QCOMPARE(parts.field->text(), fieldBefore);
    // No file was listed before the refusal, so OK stays disabled.
    QVERIFY(!parts.ok->isEnabled());
}

void tst_ImportCurveDialog::cancelledChoice()
{
    ImportScene scene;
    auto policy = scene.environment.policy();
    ImportStandardCurveDialog dialog(scene.test);
    const DialogParts parts(dialog);
    policy->setOpenFileAnswer(GOOD_URL);
    parts.browse->click();
    QStandardItemModel *listed = parts.model();
    // The folder remembered after the first read, which a cancelled choice must neither use
    // differently nor change.
    const QUrl folder = scene.environment.userSettings()->lastUsedSaveUrl();

    // An empty URL is the chooser's answer for Cancel; the chooser still opens in the remembered
    // folder, and the field, model and OK stay as the good file left them.
    policy->setOpenFileAnswer(QUrl());
    parts.browse->click();
    QCOMPARE(policy->dialogRequests().size(), 2);
    QCOMPARE(policy->dialogRequests().last().directory, folder);
    QCOMPARE(parts.field->text(), QStringLiteral("source run.quorin"));
    QCOMPARE(parts.model(), listed);
    QVERIFY(parts.ok->isEnabled());
    QCOMPARE(scene.environment.userSettings()->lastUsedSaveUrl(), folder);
}

void tst_ImportCurveDialog::readAsLongWork_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("read") << false;
    QTest::newRow("cancelled") << true;
}

// The chosen file is read as long work behind a progress dialog over the
// dialog (its Cancel reachable above the modal dialog). Cancel drops what
// was read: the dialog stays as the last file left it, and nothing is said.
void tst_ImportCurveDialog::readAsLongWork()
{
    QFETCH(bool, cancel);
    ImportScene scene;
    auto policy = scene.environment.policy();
    ImportStandardCurveDialog dialog(scene.test);
    const DialogParts parts(dialog);
    policy->setOpenFileAnswer(GOOD_URL);
    parts.browse->click();
    QStandardItemModel *listed = parts.model();
    QVERIFY(listed);

    TestSupport::ScriptedPrompts prompts;
    QWidget *progressParent = nullptr;
    // The scripted answer receives the progress dialog while the file is read; it records the
    // dialog's parent and, in the cancel row, clicks its first push button.
    prompts.answerProgress([&](QProgressDialog *progress) {
        progressParent = progress->parentWidget();
        if (cancel)
            progress->findChild<QPushButton *>()->click();
    });
    // The mismatch file is read behind the progress dialog, after the good file was listed.
    policy->setOpenFileAnswer(MISMATCH_URL);
    parts.browse->click();

    // The label names the file being opened, once, with no other progress shown.
    QCOMPARE(prompts.progressLabels(), QStringList{QStringLiteral("Opening mismatch.quorin...")});
    QCOMPARE(progressParent, &dialog);
    // Neither reading nor cancelling raises a message box.
    QVERIFY(prompts.requests().isEmpty());
    // The good file's model stays in both rows, since the mismatch file adds no tree.
    QCOMPARE(parts.model(), listed);
    // Cancel drops the mismatch read entirely, so the field and OK return to the good file's
    // state; a full read leaves the mismatch state seen in noCommonMarker.
    if (cancel) {
        QCOMPARE(parts.field->text(), QStringLiteral("source run.quorin"));
        QVERIFY(parts.ok->isEnabled());
        QVERIFY(parts.warning->isHidden());
    } else {
        QCOMPARE(parts.field->text(), QStringLiteral("mismatch.quorin"));
        QVERIFY(!parts.ok->isEnabled());
        QVERIFY(!parts.warning->isHidden());
    }
    // OK is forced on because the mismatch read turned it off; the click then imports S1 from the
    // good file, the last one read whole.
    parts.ok->setEnabled(true);
    parts.tick(QStringLiteral("S1"));
    parts.ok->click();
    // OK imports from the file last read whole.
    QCOMPARE(dialog.getAddedExternalNames(), QList<QString>{QStringLiteral("Ext: S1")});
}

QUORIN_TEST_SUITE(tst_ImportCurveDialog)
#include "tst_importcurvedialog.moc"
