/*
 * Builds the combo-box editors of the standard-curve table and moves their values to and from the
 * model. createEditor picks each combo's entries by column, setEditorData selects the entry that
 * matches the cell, and setModelData writes back either the colour data or the text in the edit
 * role. Every combo is routed through autoCommitOnSelectionChange, so a user pick calls
 * commitAndClose, which commits and closes the editor in one step. For the group column,
 * availableStandardNames filters the test's standard groups by the row's current fit.
 */
#include "QStandardCurveTableItemDelegate.h"

#include "CCurveFit.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserRoles.h"

#include <QComboBox>
#include <QIcon>

namespace {
const int GROUP_COLUMN = 0;
const int FIT_COLUMN = 1;
const int COLOR_COLUMN = 2;
} // namespace

QStandardCurveTableItemDelegate::QStandardCurveTableItemDelegate(int experimentId, QSharedPointer<CTest> test,
                                                                 QObject *parent)
    : QStyledItemDelegate(parent)
    , m_experimentId(experimentId)
    , m_test(std::move(test))
    , m_colors{QColor(20, 155, 95),  QColor(235, 60, 150), QColor(80, 50, 145), QColor(45, 190, 205),
               QColor(228, 0, 43),   QColor(165, 205, 80), QColor(15, 105, 175)}
{
    // One 15x15 swatch per colour, in the same order as m_colors, so createEditor can pair swatch
    // i with colour i.
    for (const QColor &color : std::as_const(m_colors)) {
        QPixmap swatch(15, 15);
        swatch.fill(color);
        m_swatches << swatch;
    }
}

QStandardCurveTableItemDelegate::~QStandardCurveTableItemDelegate() = default;

QList<QString> QStandardCurveTableItemDelegate::availableStandardNames(const QString &currentName,
                                                                      const QString &fitText) const
{
    QList<QString> names;
    if (!m_test)
        return names;
    // The experiment may be null; then only currentName can pass the loop below.
    const CExperimentData *experiment = m_test->experimentList()->find(m_experimentId);
    for (const QString &name : m_test->plateList()->standardGroupNames()) {
        // The row's own group is always kept, even without offered fits, so the editor can show
        // the present value.
        if (name == currentName) {
            names << name;
            continue;
        }
        if (!experiment)
            continue;
        const QList<QString> fits = experiment->availableCurveFitNames(name);
        // With fitText "Linear", a group is kept only if its fit names contain "Linear"; with an
        // empty fitText, any group that offers at least one fit is kept.
        if (fitText.isEmpty() ? !fits.isEmpty() : fits.contains(fitText))
            names << name;
    }
    return names;
}

QWidget *QStandardCurveTableItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                       const QModelIndex &index) const
{
    QComboBox *combo = nullptr;
    if (index.column() == COLOR_COLUMN) {
        combo = new QComboBox(parent);
        combo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        // The item data holds the QColor itself; setEditorData finds it with findData and
        // setModelData writes it back.
        for (int i = 0; i < m_colors.size(); ++i)
            combo->addItem(QIcon(m_swatches.at(i)), QString(), m_colors.at(i));
    } else if (index.column() == FIT_COLUMN) {
        combo = new QComboBox(parent);
        combo->addItems(CCurveFit::optionsAsStringList());
    } else if (index.column() == GROUP_COLUMN) {
        const QList<QString> names = availableStandardNames(index.siblingAtColumn(GROUP_COLUMN).data().toString(),
                                                            index.siblingAtColumn(FIT_COLUMN).data().toString());
        // With no names there is no combo, and the cell falls back to the default editor below.
        if (!names.isEmpty()) {
            combo = new QComboBox(parent);
            combo->addItems(names);
        }
    }
    if (!combo)
        return QStyledItemDelegate::createEditor(parent, option, index);
    autoCommitOnSelectionChange(combo);
    return combo;
}

void QStandardCurveTableItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // The colour column is matched by its curve-colour data, every other column by its exact,
    // case-sensitive text; with no match the combo stays on its first entry.
    const int entry = index.column() == COLOR_COLUMN
        ? combo->findData(index.data(CUserRoles::CurveColorRole))
        : combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0)
        combo->setCurrentIndex(entry);
}

void QStandardCurveTableItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                                   const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QVariant value = index.column() == COLOR_COLUMN ? combo->currentData() : QVariant(combo->currentText());
    model->setData(index, value, Qt::EditRole);
}

void QStandardCurveTableItemDelegate::autoCommitOnSelectionChange(QComboBox *combo) const
{
    // Connected to activated rather than currentIndexChanged, so the setCurrentIndex in
    // setEditorData does not commit; only a user pick does.
    connect(combo, qOverload<int>(&QComboBox::activated), this, &QStandardCurveTableItemDelegate::commitAndClose);
}

void QStandardCurveTableItemDelegate::commitAndClose()
{
    // The sender is the combo wired in autoCommitOnSelectionChange; a direct call has no sender
    // and does nothing.
    auto *editor = qobject_cast<QWidget *>(sender());
    if (!editor)
        return;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}
