// Fuzz harness of the dragged-group payload ("DragDropGroup"), which any
// program can offer in a drag: the first byte picks where the drop lands
// (the experiment list on an experiment or a curve, the curve tree, the curve
// drop area), the rest is the payload. Whatever the bytes, the group name is
// read only from UTF-8 (as Qt's own check finds it), a drop adds only a
// group the test holds, as one undo step that undo takes back exactly, and
// a refused drop changes nothing. Built with clang as a libFuzzer target, and
// with any compiler as a replay of the committed seeds (QUORIN_FUZZ_REPLAY).
#include "Application.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "DocumentUndoStack.h"
#include "DraggedGroup.h"
#include "FuzzSupport.h"
#include "QCurveDroppableWidget.h"
#include "QExperimentsTreeModel.h"
#include "QStandardCurveTreeModel.h"
#include "SmallAssay.h"
#include "BuildPaths.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUtf8StringView>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

enum Target {
    OnExperiment,
    OnOtherExperiment,
    OnCurve,
    OnCurveAtEnd,
    OnCurveAtStart,
    OnCurveTreeRoot,
    OnCurveTreeCurve,
    OnDropArea,
    TARGETS
};

struct Harness
{
    TestSupport::SmallAssay assay = TestSupport::SmallAssay::build(Fuzz::environment());
    QExperimentsTreeModel experiments{assay.test};
    QStandardCurveTreeModel curves{assay.quantitative, assay.test};
    QCurveDroppableWidget dropArea;

    Harness()
    {
        dropArea.setTest(assay.test);
        dropArea.setExperimentId(assay.quantitative);
        dropArea.setAcceptDrops(true);
    }

    CTest &test() const { return *assay.test; }

    QModelIndex experimentIndex(int experimentId) const
    {
        const CExperiments *list = test().experimentList();
        for (int row = 0; row < list->size(); ++row) {
            if (list->idAt(row) == experimentId)
                return experiments.index(row, 0);
        }
        return {};
    }

    // What a drop may change: each experiment's curves and their groups.
    QStringList snapshot() const
    {
        QStringList out;
        const CExperiments *list = test().experimentList();
        for (int row = 0; row < list->size(); ++row) {
            const CExperimentData *experiment = list->at(row);
            const QList<CExperimentCurveItem> standards = experiment->orderedStandards();
            for (int curve = 0; curve < standards.size(); ++curve) {
                out << QString::number(list->idAt(row)) + QLatin1Char('/') + standards.at(curve).standardName()
                        + QLatin1Char(':') + experiment->sampleGroups(curve).join(QLatin1Char('|'));
            }
        }
        return out;
    }

    // True when the drop was taken.
    bool drop(Target target, int column, const QMimeData &data)
    {
        const QModelIndex quantitative = experimentIndex(assay.quantitative);
        const QModelIndex firstCurve = experiments.index(0, 0, quantitative);
        const int groups = int(test().experimentList()->find(assay.quantitative)->sampleGroups(0).size());
        switch (target) {
        case OnExperiment:
            return experiments.dropMimeData(&data, Qt::CopyAction, -1, column, quantitative);
        case OnOtherExperiment:
            return experiments.dropMimeData(&data, Qt::CopyAction, -1, column, experimentIndex(assay.potency));
        case OnCurve:
            return experiments.dropMimeData(&data, Qt::CopyAction, -1, column, firstCurve);
        case OnCurveAtEnd:
            return experiments.dropMimeData(&data, Qt::CopyAction, groups, column, firstCurve);
        case OnCurveAtStart:
            return experiments.dropMimeData(&data, Qt::CopyAction, 0, column, firstCurve);
        case OnCurveTreeRoot:
            return curves.dropMimeData(&data, Qt::CopyAction, -1, column, QModelIndex());
        case OnCurveTreeCurve:
            return curves.dropMimeData(&data, Qt::CopyAction, -1, column, curves.index(0, 0));
        case OnDropArea: {
            QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&dropArea, &enter);
            if (!enter.isAccepted())
                return false;
            QDropEvent dropped(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&dropArea, &dropped);
            return dropped.isAccepted();
        }
        case TARGETS:
            break;
        }
        return false;
    }

    // False when a drop broke one of the rules above.
    bool feed(const QByteArray &bytes)
    {
        const quint8 choice = bytes.isEmpty() ? 0 : quint8(bytes.at(0));
        const QByteArray payload = bytes.mid(1);
        QMimeData data;
        data.setData(Application::MIME_DRAG_DROP_GROUP, payload);

        // The reader against Qt's own UTF-8 check (both drop a leading
        // byte-order mark).
        QString name;
        const bool read = draggedGroupName(&data, &name);
        const QString expected = QString::fromUtf8(payload);
        if (read != (QUtf8StringView(payload).isValidUtf8() && !expected.isEmpty()) || (read && name != expected))
            return false;

        const QStringList before = snapshot();
        const int steps = test().undoStack()->count();
        const int index = test().undoStack()->index();
        const bool dropped = drop(Target(choice % TARGETS), (choice / TARGETS) % 2, data);
        const QStringList after = snapshot();
        if (!dropped)
            return after == before && test().undoStack()->count() == steps;

        const CPlates *plates = test().plateList();
        if (!read || !(plates->localGroupNames().contains(name) || plates->standardGroupNames().contains(name)))
            return false;
        if (test().undoStack()->index() != index + 1 || after == before)
            return false;
        test().undoStack()->undo();
        return snapshot() == before;
    }
};

std::unique_ptr<Harness> s_harness;

bool feed(const QByteArray &bytes)
{
    if (!s_harness)
        s_harness = std::make_unique<Harness>();
    return s_harness->feed(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!feed(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        std::abort();
    return 0;
}

#ifdef QUORIN_FUZZ_REPLAY

namespace {

QByteArray seed(Target target, const QByteArray &payload, int column = 0)
{
    return QByteArray(1, char(target + column * TARGETS)) + payload;
}

// Groups the test holds and does not, on every target, and payloads that are
// no name.
QMap<QString, QByteArray> seeds()
{
    QMap<QString, QByteArray> seeds;
    seeds.insert(QStringLiteral("standard_on_experiment.bin"), seed(OnExperiment, "Std2"));
    seeds.insert(QStringLiteral("used_standard_on_experiment.bin"), seed(OnOtherExperiment, "Std"));
    seeds.insert(QStringLiteral("control_on_curve.bin"), seed(OnCurve, "Ctl"));
    seeds.insert(QStringLiteral("standard_on_curve_end.bin"), seed(OnCurveAtEnd, "Std2"));
    seeds.insert(QStringLiteral("unknown_on_curve_start.bin"), seed(OnCurveAtStart, "Unk"));
    seeds.insert(QStringLiteral("standard_on_curve_tree.bin"), seed(OnCurveTreeRoot, "Std2"));
    seeds.insert(QStringLiteral("group_on_tree_curve.bin"), seed(OnCurveTreeCurve, "Std2"));
    seeds.insert(QStringLiteral("standard_on_drop_area.bin"), seed(OnDropArea, "Std2"));
    seeds.insert(QStringLiteral("second_column.bin"), seed(OnExperiment, "Std2", 1));
    seeds.insert(QStringLiteral("unknown_group.bin"), seed(OnCurve, "Nope"));
    seeds.insert(QStringLiteral("byte_order_mark.bin"), seed(OnExperiment, "\xEF\xBB\xBFStd2"));
    seeds.insert(QStringLiteral("not_utf8.bin"), seed(OnExperiment, "Std\xFF"));
    seeds.insert(QStringLiteral("cut_utf8.bin"), seed(OnCurve, "Unk\xE2\x82"));
    seeds.insert(QStringLiteral("encoded_surrogate.bin"), seed(OnDropArea, "\xED\xA0\x80"));
    seeds.insert(QStringLiteral("empty.bin"), seed(OnCurveTreeRoot, QByteArray()));
    seeds.insert(QStringLiteral("nul_in_name.bin"), seed(OnCurve, QByteArray("Ctl\0", 4)));
    seeds.insert(QStringLiteral("long_name.bin"), seed(OnExperiment, QByteArray(100000, 'S')));
    return seeds;
}

} // namespace

int main(int argc, char **argv)
{
    Fuzz::Options options;
    options.widgets = true;
    if (!Fuzz::setUp(&argc, argv, options)) {
        Fuzz::tearDown();
        return 2;
    }
    const int result = FuzzReplay::run(QCoreApplication::arguments().mid(1),
                                       BuildPaths::sourcePath(QStringLiteral(QUORIN_FUZZ_CORPUS_FOLDER)), feed, seeds);
    // The test and its views go before the application they were made in.
    s_harness.reset();
    Fuzz::tearDown();
    return result;
}

#else

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Options options;
    options.widgets = true;
    if (!Fuzz::setUp(argc, *argv, options))
        std::abort();
    return 0;
}

#endif
