/*
 * Mirrors an experiment's standard curves as a two-level tree, with curves at the top and their
 * sample groups below, each row having name, colour and visibility columns. It stays in step
 * through signals from the test's plates, analytes and experiments. Colour edits and group drops
 * only issue commands through the test's doCommand, and the tree itself changes when the
 * experiment's signals come back. Visibility lives only in the items: the check boxes and the
 * setVisibility family change it and emit curvesChanged. That signal, together with the chosen
 * analyte id, tells consumers what to plot. updateCachedData rebuilds everything with a reset,
 * while the handlers patch single rows.
 */
#include "QStandardCurveTreeModel.h"

#include "Application.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CStandardCurveTreeItem.h"
#include "CTest.h"
#include "ChangeSampleGroupColorCommand.h"
#include "DraggedGroup.h"
#include "ExperimentPermissions.h"
#include "QAddSampleGroupCommand.h"
#include "QAddStandardCurveCommand.h"
#include "QChangeCurveColorCommand.h"
#include "SecurityPolicy.h"

#include <QMimeData>

QStandardCurveTreeModel::QStandardCurveTreeModel(int experimentId, QSharedPointer<CTest> test, QObject *parent)
    : QAbstractExperimentItemModel(experimentId, test, parent)
    , m_root(new CStandardCurveTreeItem(nullptr))
    , m_curveIcon(QStringLiteral(":/resources/std-curve-plot.png"))
{
    // The root's cells hold the header titles and alignments, one per column.
    m_root->setData(CStandardCurveTreeItem::NAME_COLUMN, tr("Name"), Qt::DisplayRole);
    m_root->setData(CStandardCurveTreeItem::COLOR_COLUMN, tr("Color"), Qt::DisplayRole);
    m_root->setData(CStandardCurveTreeItem::VISIBLE_COLUMN, tr("Visible"), Qt::DisplayRole);
    m_root->setData(CStandardCurveTreeItem::NAME_COLUMN, 0x81, Qt::TextAlignmentRole);
    m_root->setData(CStandardCurveTreeItem::COLOR_COLUMN, 0x81, Qt::TextAlignmentRole);
    m_root->setData(CStandardCurveTreeItem::VISIBLE_COLUMN, 0x84, Qt::TextAlignmentRole);
    // Without analytes the model shows analyte -1: curves without points.
    if (this->test()) {
        const QList<int> analytes = this->test()->analyteList()->ids();
        if (!analytes.isEmpty())
            m_analyteId = analytes.first();
    }
    // The tree is built before listening starts.
    updateCachedData();
    listenToTest();
}

QStandardCurveTreeModel::~QStandardCurveTreeModel()
{
    delete m_root;
}

CTreeItem *QStandardCurveTreeModel::root() const
{
    return m_root;
}

CStandardCurveTreeItem *QStandardCurveTreeModel::curveItem(int row) const
{
    // Callers such as visible() and onCurveChanged treat a null result as no such curve.
    return static_cast<CStandardCurveTreeItem *>(m_root->child(row));
}

CStandardCurveTreeItem *QStandardCurveTreeModel::itemAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<CStandardCurveTreeItem *>(itemForIndex(index)) : nullptr;
}

bool QStandardCurveTreeModel::visible(int row) const
{
    const CStandardCurveTreeItem *item = curveItem(row);
    return item && item->visible();
}

QList<QString> QStandardCurveTreeModel::sampleGroups(int row) const
{
    QList<QString> names;
    // Only visible groups are listed, in tree order; sampleGroupColors filters the same way, so
    // the i-th name pairs with the i-th colour.
    if (const CStandardCurveTreeItem *curve = curveItem(row)) {
        for (int i = 0; i < curve->childCount(); ++i) {
            const auto *group = static_cast<const CStandardCurveTreeItem *>(curve->child(i));
            if (group->visible())
                names << group->groupName();
        }
    }
    return names;
}

QList<QColor> QStandardCurveTreeModel::sampleGroupColors(int row) const
{
    QList<QColor> colours;
    if (const CStandardCurveTreeItem *curve = curveItem(row)) {
        for (int i = 0; i < curve->childCount(); ++i) {
            const auto *group = static_cast<const CStandardCurveTreeItem *>(curve->child(i));
            if (group->visible())
                colours << group->color();
        }
    }
    return colours;
}

CCurveFit::FitOption QStandardCurveTreeModel::curveFit(int row) const
{
    const CExperimentData *data = experiment();
    // With no experiment the answer falls back to FourPL.
    if (!data)
        return CCurveFit::FourPL;
    // The fit is looked up for m_analyteId, so the result follows setAnalyteId.
    return data->orderedStandards().value(row).fit().curveFit(m_analyteId);
}

int QStandardCurveTreeModel::analyteId() const
{
    return m_analyteId;
}

QString QStandardCurveTreeModel::units() const
{
    const CAnalyteData *analyte = test() ? test()->analyteList()->find(m_analyteId) : nullptr;
    // An analyte id the manager cannot find gives empty units.
    return analyte ? analyte->units() : QString();
}

QString QStandardCurveTreeModel::responseLabel() const
{
    return test() ? test()->responseLabel() : QString();
}

void QStandardCurveTreeModel::setAnalyteId(const int &analyteId)
{
    // Emits even when the id is unchanged; rows do not depend on the analyte, so no rebuild
    // happens.
    m_analyteId = analyteId;
    emit curvesChanged();
}

// Precondition: curves has an entry for every curve row, and groups[row] has one for every group
// of that row. Only cells whose state changes emit dataChanged, but curvesChanged is emitted once
// in every case.
void QStandardCurveTreeModel::setVisibility(const QList<bool> &curves, const QList<QList<bool>> &groups)
{
    for (int row = 0; row < m_root->childCount(); ++row) {
        CStandardCurveTreeItem *curve = curveItem(row);
        const QModelIndex curveIndex = index(row, CStandardCurveTreeItem::VISIBLE_COLUMN);
        if (curve->visible() != curves.at(row)) {
            curve->setVisible(curves.at(row));
            emit dataChanged(curveIndex, curveIndex, {Qt::CheckStateRole});
        }
        const QModelIndex parentIndex = index(row, 0);
        for (int i = 0; i < curve->childCount(); ++i) {
            auto *group = static_cast<CStandardCurveTreeItem *>(curve->child(i));
            const bool shown = groups.at(row).at(i);
            if (group->visible() != shown) {
                group->setVisible(shown);
                const QModelIndex cell = index(i, CStandardCurveTreeItem::VISIBLE_COLUMN, parentIndex);
                emit dataChanged(cell, cell, {Qt::CheckStateRole});
            }
        }
    }
    emit curvesChanged();
}

void QStandardCurveTreeModel::setCurveAndSampleNames(const QString &curveName, const QList<QString> &groupNames)
{
    QList<bool> curves;
    QList<QList<bool>> groups;
    for (int row = 0; row < m_root->childCount(); ++row) {
        const CStandardCurveTreeItem *curve = curveItem(row);
        // Curves are matched by name, so every curve with that name is shown. For curves A and B,
        // curveName "B" and groupNames {"g1"}, A and all its groups are hidden, and under B only
        // g1 is shown.
        const bool shown = curve->groupName() == curveName;
        curves << shown;
        QList<bool> children;
        for (int i = 0; i < curve->childCount(); ++i) {
            const auto *group = static_cast<const CStandardCurveTreeItem *>(curve->child(i));
            children << (shown && groupNames.contains(group->groupName()));
        }
        groups << children;
    }
    setVisibility(curves, groups);
}

void QStandardCurveTreeModel::setCurveAndSampleName(const QString &curveName, const QString &groupName)
{
    setCurveAndSampleNames(curveName, QList<QString>{groupName});
}

void QStandardCurveTreeModel::showOnlyCurves()
{
    QList<bool> curves;
    QList<QList<bool>> groups;
    for (int row = 0; row < m_root->childCount(); ++row) {
        curves << true;
        // Every curve is shown and every group hidden.
        groups << QList<bool>(curveItem(row)->childCount(), false);
    }
    setVisibility(curves, groups);
}

CStandardCurveTreeItem *QStandardCurveTreeModel::createItemForCurve(int index) const
{
    // The item gets its parent but is not appended; the caller inserts it at the right position.
    auto *item = new CStandardCurveTreeItem(m_root);
    const CExperimentData *data = experiment();
    if (data) {
        item->setGroupNameColumn(data->orderedStandards().value(index).standardName());
        item->setColorColumn(data->colorForStandardCurve(index));
    }
    item->setIcon(m_curveIcon);
    // New curve rows start visible.
    item->setVisible(true);
    return item;
}

CStandardCurveTreeItem *QStandardCurveTreeModel::createItemForSampleGroup(const QString &name, const QColor &color,
                                                                          bool visible, CTreeItem *parent) const
{
    auto *item = new CStandardCurveTreeItem(parent);
    item->setGroupNameColumn(name);
    // The icon is that of the plate group with this name; without a test the row has none.
    if (test())
        item->setIcon(test()->plateList()->groupDataWithName(name).icon());
    item->setColorColumn(color);
    item->setVisible(visible);
    return item;
}

void QStandardCurveTreeModel::updateCachedData()
{
    // A full reset, so any earlier visibility choices are lost and every curve and group comes
    // back visible.
    beginResetModel();
    m_root->removeAllChildren();
    if (const CExperimentData *data = experiment()) {
        const int curves = int(data->orderedStandards().size());
        for (int i = 0; i < curves; ++i) {
            CStandardCurveTreeItem *curve = createItemForCurve(i);
            const QList<QString> groups = data->sampleGroups(i);
            for (const QString &name : groups)
                curve->appendChild(createItemForSampleGroup(name, data->colorForSampleGroup(i, name), true, curve));
            m_root->appendChild(curve);
        }
    }
    endResetModel();
}

void QStandardCurveTreeModel::listenToTest()
{
    const QSharedPointer<CTest> document = test();
    if (!document)
        return;
    CPlates *plates = document->plateList();
    CAnalytes *analytes = document->analyteList();
    CExperiments *experiments = document->experimentList();
    // UniqueConnection keeps repeated calls from connecting a slot twice.
    connect(plates, &CPlates::groupRemoved, this, &QStandardCurveTreeModel::onGroupRemoved, Qt::UniqueConnection);
    connect(plates, &CPlates::groupRenamed, this, &QStandardCurveTreeModel::onGroupRenamed, Qt::UniqueConnection);
    connect(plates, &CTestDataManager::dataChanged, this, &QStandardCurveTreeModel::onGroupsChanged,
            Qt::UniqueConnection);
    connect(analytes, &CAnalytes::unitsChanged, this, &QStandardCurveTreeModel::onUnitsChanged,
            Qt::UniqueConnection);
    connect(analytes, &CTestDataManager::nameChanged, this, &QStandardCurveTreeModel::onAnalyteRenamed,
            Qt::UniqueConnection);
    connect(experiments, &CExperiments::curveInserted, this, &QStandardCurveTreeModel::onCurveInserted,
            Qt::UniqueConnection);
    connect(experiments, &CExperiments::curveChanged, this, &QStandardCurveTreeModel::onCurveChanged,
            Qt::UniqueConnection);
    connect(experiments, &CExperiments::curveRemoved, this, &QStandardCurveTreeModel::onCurveRemoved,
            Qt::UniqueConnection);
    connect(experiments, &CExperiments::sampleGroupAdded, this, &QStandardCurveTreeModel::onSampleGroupAdded,
            Qt::UniqueConnection);
    connect(experiments, &CExperiments::sampleGroupRemoved, this, &QStandardCurveTreeModel::onSampleGroupRemoved,
            Qt::UniqueConnection);
}

void QStandardCurveTreeModel::unlistenToTest()
{
    const QSharedPointer<CTest> document = test();
    if (!document)
        return;
    // Drops every connection from these managers to this model, including ones not made in
    // listenToTest.
    disconnect(document->plateList(), nullptr, this, nullptr);
    disconnect(document->experimentList(), nullptr, this, nullptr);
    disconnect(document->analyteList(), nullptr, this, nullptr);
}

void QStandardCurveTreeModel::onGroupRemoved(int plateId, const QString &name)
{
    // A group name is removed from every curve regardless of the plate it came from.
    Q_UNUSED(plateId)
    int row = 0;
    // A while loop rather than a for loop: after curve row 0 is removed, the next curve moves into
    // row 0 and must be checked without advancing.
    while (row < m_root->childCount()) {
        CStandardCurveTreeItem *curve = curveItem(row);
        if (curve->groupName() == name) {
            beginRemoveRows(QModelIndex(), row, row);
            m_root->removeChild(row);
            endRemoveRows();
            continue;
        }
        // Only the first group with the name is removed from each curve.
        for (int i = 0; i < curve->childCount(); ++i) {
            if (static_cast<CStandardCurveTreeItem *>(curve->child(i))->groupName() == name) {
                beginRemoveRows(index(row, 0), i, i);
                curve->removeChild(i);
                endRemoveRows();
                break;
            }
        }
        ++row;
    }
}

void QStandardCurveTreeModel::onGroupRenamed(int plateId, const QString &oldName, const QString &newName)
{
    Q_UNUSED(plateId)
    bool renamed = false;
    for (int row = 0; row < m_root->childCount(); ++row) {
        CStandardCurveTreeItem *curve = curveItem(row);
        if (curve->groupName() == oldName) {
            curve->setGroupNameColumn(newName);
            const QModelIndex cell = index(row, CStandardCurveTreeItem::NAME_COLUMN);
            emit dataChanged(cell, cell, {Qt::DisplayRole});
            renamed = true;
        }
        const QModelIndex parentIndex = index(row, 0);
        for (int i = 0; i < curve->childCount(); ++i) {
            auto *group = static_cast<CStandardCurveTreeItem *>(curve->child(i));
            if (group->groupName() == oldName) {
                group->setGroupNameColumn(newName);
                const QModelIndex cell = index(i, CStandardCurveTreeItem::NAME_COLUMN, parentIndex);
                emit dataChanged(cell, cell, {Qt::DisplayRole});
                renamed = true;
            }
        }
    }
    if (renamed)
        emit curvesChanged();
}

// Any plate data change is passed on without touching the tree.
void QStandardCurveTreeModel::onGroupsChanged()
{
    emit curvesChanged();
}

void QStandardCurveTreeModel::onUnitsChanged(int analyteId)
{
    // Units of other analytes do not affect what is plotted.
    if (analyteId == m_analyteId)
        emit curvesChanged();
}

void QStandardCurveTreeModel::onAnalyteRenamed(int analyteId)
{
    if (analyteId == m_analyteId)
        emit curvesChanged();
}

void QStandardCurveTreeModel::onCurveInserted(int experimentId, int curveIndex, const QString &, const CCurveFitMap &)
{
    // Signals for other experiments are ignored.
    if (experimentId != this->experimentId() || !experiment())
        return;
    // curveIndex equal to childCount is accepted and appends the curve.
    if (curveIndex < 0 || curveIndex > m_root->childCount())
        return;
    beginInsertRows(QModelIndex(), curveIndex, curveIndex);
    // createItemForCurve reads the experiment at curveIndex, so the experiment must already hold
    // the new curve there. The new row has no group rows.
    m_root->insertChild(curveIndex, createItemForCurve(curveIndex));
    endInsertRows();
    emit curvesChanged();
}

void QStandardCurveTreeModel::announceRow(const QModelIndex &first)
{
    // Spans the row from the name column to the visible column, for every role the row paints.
    const QModelIndex last = first.siblingAtColumn(CStandardCurveTreeItem::VISIBLE_COLUMN);
    emit dataChanged(first, last, {Qt::DisplayRole, Qt::DecorationRole, Qt::CheckStateRole});
}

void QStandardCurveTreeModel::onCurveChanged(int experimentId, int curveIndex, const QString &name,
                                             const CCurveFitMap &)
{
    const CExperimentData *data = experiment();
    if (experimentId != this->experimentId() || !data)
        return;
    CStandardCurveTreeItem *curve = curveItem(curveIndex);
    if (!curve)
        return;
    // The name comes from the signal, while the colour is re-read from the experiment.
    curve->setGroupNameColumn(name);
    curve->setColorColumn(data->colorForStandardCurve(curveIndex));
    const QModelIndex curveRow = index(curveIndex, 0);
    announceRow(curveRow);
    for (int i = 0; i < curve->childCount(); ++i) {
        auto *group = static_cast<CStandardCurveTreeItem *>(curve->child(i));
        // A group colour edit comes back as a curve change, so each group's colour is re-read here
        // too.
        group->setColorColumn(data->colorForSampleGroup(curveIndex, group->groupName()));
        announceRow(index(i, 0, curveRow));
    }
    emit curvesChanged();
}

void QStandardCurveTreeModel::onCurveRemoved(int experimentId, int curveIndex)
{
    // An index with no curve row is ignored.
    if (experimentId != this->experimentId() || !curveItem(curveIndex))
        return;
    beginRemoveRows(QModelIndex(), curveIndex, curveIndex);
    m_root->removeChild(curveIndex);
    endRemoveRows();
    emit curvesChanged();
}

void QStandardCurveTreeModel::onSampleGroupAdded(int experimentId, int curveIndex, const QString &name)
{
    const CExperimentData *data = experiment();
    CStandardCurveTreeItem *curve = curveItem(curveIndex);
    if (experimentId != this->experimentId() || !data || !curve)
        return;
    // New groups are appended after the last group and start visible.
    const int position = curve->childCount();
    beginInsertRows(index(curveIndex, 0), position, position);
    curve->appendChild(createItemForSampleGroup(name, data->colorForSampleGroup(curveIndex, name), true, curve));
    endInsertRows();
    emit curvesChanged();
}

void QStandardCurveTreeModel::onSampleGroupRemoved(int experimentId, int curveIndex, const QString &name)
{
    CStandardCurveTreeItem *curve = curveItem(curveIndex);
    if (experimentId != this->experimentId() || !curve)
        return;
    // Removes only the first match; curvesChanged is emitted even when no group matched.
    for (int i = 0; i < curve->childCount(); ++i) {
        if (static_cast<CStandardCurveTreeItem *>(curve->child(i))->groupName() == name) {
            beginRemoveRows(index(curveIndex, 0), i, i);
            curve->removeChild(i);
            endRemoveRows();
            break;
        }
    }
    emit curvesChanged();
}

bool QStandardCurveTreeModel::mayEditPlates() const
{
    // Requires a security policy to be present and to grant plate editing.
    return test() && test()->securityPolicy()
           && test()->securityPolicy()->hasPermission(ExperimentPermissions::EditPlates);
}

Qt::ItemFlags QStandardCurveTreeModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    // Dropping a group on the empty area makes a curve, on a curve row a
    // sample group of that curve: edits of plates and groups. A view turns a
    // drop on a row that is no drop target into one between rows, so the
    // curve rows must be targets for a group dropped on them to land there.
    const bool mayDrop = mayEditPlates() && experiment();
    if (!index.isValid()) {
        if (mayDrop)
            result |= Qt::ItemIsDropEnabled;
        return result;
    }
    // Only top-level curve rows accept drops; group rows do not.
    if (mayDrop && !index.parent().isValid())
        result |= Qt::ItemIsDropEnabled;
    // Colour is editable on both levels; visibility is a check box.
    if (index.column() == CStandardCurveTreeItem::COLOR_COLUMN)
        result |= Qt::ItemIsEditable;
    else if (index.column() == CStandardCurveTreeItem::VISIBLE_COLUMN)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

bool QStandardCurveTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    CStandardCurveTreeItem *item = itemAt(index);
    if (!item || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    // Writing the current value again is refused as a no-op.
    if (data(index, role) == value)
        return false;

    if (index.column() == CStandardCurveTreeItem::COLOR_COLUMN) {
        const QColor colour = value.value<QColor>();
        const CExperimentData *data = experiment();
        // Invalid colours and the item's current colour are refused.
        if (!data || !colour.isValid() || colour == item->color())
            return false;
        CExperiments *experiments = test()->experimentList();
        // The rows take the colour back through the curve's change signal.
        if (index.parent().isValid()) {
            test()->doCommand(new ChangeSampleGroupColorCommand(experimentId(), experiments, index.parent().row(),
                                                                item->groupName(), colour));
        } else {
            test()->doCommand(new QChangeCurveColorCommand(experimentId(), experiments, index.row(), colour));
        }
        // True although the item is unchanged until the experiment's signal returns.
        return true;
    }

    // Visibility accepts only check-state writes.
    if (index.column() == CStandardCurveTreeItem::VISIBLE_COLUMN && role == Qt::CheckStateRole) {
        const bool shown = value.toInt() == int(Qt::Checked);
        item->setVisible(shown);
        // Checking a curve sets all its groups to the same state, but checking a group leaves its
        // curve unchanged.
        if (!index.parent().isValid()) {
            const QModelIndex curveRow = index.siblingAtColumn(0);
            for (int i = 0; i < item->childCount(); ++i) {
                static_cast<CStandardCurveTreeItem *>(item->child(i))->setVisible(shown);
                const QModelIndex cell = this->index(i, CStandardCurveTreeItem::VISIBLE_COLUMN, curveRow);
                emit dataChanged(cell, cell, {Qt::CheckStateRole});
            }
        }
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit curvesChanged();
        return true;
    }
    // Names and other roles are not editable through this model.
    return false;
}

QStringList QStandardCurveTreeModel::mimeTypes() const
{
    return {Application::MIME_DRAG_DROP_GROUP};
}

bool QStandardCurveTreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                              const QModelIndex &parent) const
{
    Q_UNUSED(action)
    const CExperimentData *experimentData = experiment();
    // Column -1 (no column) and column 0 are accepted; drops on other columns are refused.
    if (!experimentData || !mayEditPlates() || column > 0)
        return false;
    QString name;
    if (!draggedGroupName(data, &name))
        return false;
    // A drop on the empty area makes a new curve, so the name must be one of this experiment's
    // available standard names.
    if (!parent.isValid())
        return test()->availableStandardNamesForExperiment(experimentId()).contains(name);
    // Drops onto group rows are refused.
    if (parent.parent().isValid())
        return false;
    const QList<QString> groups = experimentData->sampleGroups(parent.row());
    // Only a drop onto the curve (row -1) or after its last group is accepted, because the command
    // appends. With 3 groups, row -1 or 3 passes, and rows 0 to 2 fail.
    if (row != -1 && row != groups.size())
        return false;
    // A group already on the curve is refused as a duplicate.
    if (groups.contains(name))
        return false;
    // Only a group the test holds: the name comes from outside.
    const CPlates *plates = test()->plateList();
    return plates->localGroupNames().contains(name) || plates->standardGroupNames().contains(name);
}

bool QStandardCurveTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                           const QModelIndex &parent)
{
    // Checked again because a drop can arrive without a preceding canDropMimeData call.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    QString name;
    // The result is ignored because canDropMimeData has already parsed the data.
    draggedGroupName(data, &name);
    CExperiments *experiments = test()->experimentList();
    if (parent.isValid()) {
        // A new group's colour follows its group type.
        const QColor colour = CGroupData::colorForType(test()->plateList()->groupType(name));
        test()->doCommand(new QAddSampleGroupCommand(experimentId(), experiments, parent.row(), name, colour));
    } else {
        // With the analytes' default fits, like every other way of adding a
        // curve, so results rows and "Copy Fit to All Analytes" have entries.
        test()->doCommand(new QAddStandardCurveCommand(experimentId(), experiments, name,
                                                       test()->analyteList()->newCurveFitMap(), true));
    }
    // True means a command was issued; the tree updates when the experiment signals back.
    return true;
}
