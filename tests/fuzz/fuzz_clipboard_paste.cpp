// Fuzz harness of pasting clipboard text into a table: the first byte picks
// the anchor cell, the rest is the clipboard's text. Whatever the text, the
// paste writes only editable cells inside the model, from the anchor on, in
// row-then-column order, one cell with the edit role or several as one batch,
// and never a value holding a tab or a line feed. Built with clang as a
// libFuzzer target, and with any compiler as a replay of the committed seeds
// (QUORIN_FUZZ_REPLAY).
#include "CCopyPasteUtils.h"
#include "CUserRoles.h"
#include "FuzzReplay.h"
#include "BuildPaths.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QTableView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int ROWS = 5;
constexpr int COLUMNS = 4;

struct Write {
    QModelIndex index;
    QVariant value;
    int role;
};

// Two cells are read-only; every setData is recorded and changes nothing.
class RecordingModel : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : ROWS; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : COLUMNS;
    }
    QVariant data(const QModelIndex &, int) const override { return QVariant(); }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const Qt::ItemFlags base = QAbstractTableModel::flags(index);
        return isReadOnly(index) ? base : base | Qt::ItemIsEditable;
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        writes.append({index, value, role});
        return true;
    }
    static bool isReadOnly(const QModelIndex &index)
    {
        return (index.row() == 1 && index.column() == 2) || (index.row() == 3 && index.column() == 0);
    }

    QList<Write> writes;
};

struct Harness {
    RecordingModel model;
    QTableView view;

    Harness() { view.setModel(&model); }

    // False when a paste broke one of the rules above.
    bool feed(const QByteArray &bytes)
    {
        const int anchor = bytes.isEmpty() ? 0 : quint8(bytes.at(0)) % (ROWS * COLUMNS);
        const int anchorRow = anchor / COLUMNS;
        const int anchorColumn = anchor % COLUMNS;
        view.selectionModel()->select(model.index(anchorRow, anchorColumn), QItemSelectionModel::ClearAndSelect);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(bytes.mid(1)));
        model.writes.clear();
        CCopyPasteUtils::pasteFromClipboard(&view);

        const QList<Write> &writes = model.writes;
        for (qsizetype i = 0; i < writes.size(); ++i) {
            const Write &write = writes.at(i);
            if (!write.index.isValid() || write.index.model() != &model || RecordingModel::isReadOnly(write.index))
                return false;
            if (write.index.row() < anchorRow || write.index.column() < anchorColumn)
                return false;
            if (i > 0 && !(writes.at(i - 1).index < write.index))
                return false;
            const QString text = write.value.toString();
            if (write.value.userType() != QMetaType::QString || text.contains(QLatin1Char('\t'))
                || text.contains(QLatin1Char('\n')))
                return false;
            int expectedRole = CUserRoles::BulkUpdateContinueRole;
            if (writes.size() == 1)
                expectedRole = Qt::EditRole;
            else if (i == 0)
                expectedRole = CUserRoles::BulkUpdateBeginRole;
            else if (i + 1 == writes.size())
                expectedRole = CUserRoles::BulkUpdateEndRole;
            if (write.role != expectedRole)
                return false;
        }
        // The anchor cell is editable here, so something always arrives.
        return !writes.isEmpty() || RecordingModel::isReadOnly(model.index(anchorRow, anchorColumn));
    }
};

QApplication *s_application = nullptr;
std::unique_ptr<Harness> s_harness;

bool setUp(int *argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    s_application = new QApplication(*argc, argv);
    s_harness = std::make_unique<Harness>();
    return true;
}

} // namespace

// LeakSanitizer: the table's first text layout makes fontconfig read its
// configuration into memory it keeps for the process's life where the leak
// check cannot see it, the same whatever the number of inputs. Without this every clean
// run ended with that report and exit code 1.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!s_harness->feed(bytes))
        std::abort();
    return 0;
}

#ifdef QUORIN_FUZZ_REPLAY

// Every seed of the corpus folder (or each file named) is fed once.
int main(int argc, char **argv)
{
    if (!setUp(&argc, argv))
        return 2;
    const QString corpus = BuildPaths::sourcePath(QStringLiteral(QUORIN_FUZZ_CORPUS_FOLDER));
    const int result = FuzzReplay::run(QCoreApplication::arguments().mid(1), corpus,
                                       [](const QByteArray &bytes) { return s_harness->feed(bytes); });
    s_harness.reset();
    delete s_application;
    return result;
}

#else

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (!setUp(argc, *argv))
        std::abort();
    return 0;
}

#endif
