/*
 * A table delegate that edits a cell through a combo box listing the cell's current name first,
 * then the standard names the test reports as free for the experiment; picking an entry writes it
 * to the model and closes the editor at once.
 */
#include "StandardGroupPickerDelegate.h"

#include "CTest.h"

#include <QComboBox>

StandardGroupPickerDelegate::StandardGroupPickerDelegate(int experimentId, QSharedPointer<CTest> test,
                                                         QObject *parent)
    : QStyledItemDelegate(parent)
    , m_experimentId(experimentId)
    , m_test(std::move(test))
{
}

StandardGroupPickerDelegate::~StandardGroupPickerDelegate() = default;

QList<QString> StandardGroupPickerDelegate::availableStandardNames(const QString &currentName) const
{
    QList<QString> names{currentName};
    // With no test, the list holds just the current name.
    if (m_test)
        names += m_test->availableStandardNamesForExperiment(m_experimentId);
    return names;
}

QWidget *StandardGroupPickerDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                   const QModelIndex &index) const
{
    const QList<QString> names = availableStandardNames(index.data(Qt::EditRole).toString());
    if (names.isEmpty())
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *combo = new QComboBox(parent);
    combo->addItems(names);
    // activated fires on every user pick, even of the entry already shown, so choosing the same
    // name also commits.
    connect(combo, qOverload<int>(&QComboBox::activated), this, &StandardGroupPickerDelegate::commitAndClose);
    return combo;
}

void StandardGroupPickerDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // The match is exact and case-sensitive, and since the cell's own name is entry 0, it is
    // normally found there.
    const int entry = combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0)
        combo->setCurrentIndex(entry);
}

void StandardGroupPickerDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                               const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

void StandardGroupPickerDelegate::commitAndClose()
{
    auto *editor = qobject_cast<QWidget *>(sender());
    if (!editor)
        return;
    // The commit comes before the close, so the view writes the combo text to the model through
    // setModelData while the editor still exists.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}
