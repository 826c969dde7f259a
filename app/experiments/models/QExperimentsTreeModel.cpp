/*
 * Mirrors the test's experiments as a three-level tree: each experiment, its standard curves in
 * order, and each curve's sample groups. Edits, removals, drops and fit requests become undo
 * commands on the test. Tree rows match the manager by position: experiment row n is experiment n
 * of the manager, and curve row j is curve j of orderedStandards(). Changes made elsewhere arrive
 * through the manager's signals. Renames, removals and additions made here call stopListening(),
 * run the command, change the tree themselves and then call listenToTest(), so the command's
 * signals are not applied a second time. Drops and fits leave the tree to the signals.
 */
#include "QExperimentsTreeModel.h"

#include "AddExperimentCommand.h"
#include "Application.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CTreeItem.h"
#include "DraggedGroup.h"
#include "ExperimentPermissions.h"
#include "QAddSampleGroupCommand.h"
#include "QAddStandardCurveCommand.h"
#include "QAutoFitCurveCommand.h"
#include "QOptimizeCurveFitCommand.h"
#include "QOptimizeOutliersCommand.h"
#include "QRemoveExperimentCommand.h"
#include "QRemoveSampleGroupCommand.h"
#include "QRemoveStandardCurveCommand.h"
#include "QRenameDataCommand.h"
#include "OutsideText.h"
#include "SecurityPolicy.h"

#include <QMimeData>

namespace {

// The manager refuses longer names; the list's editor stops at 100.
const int MAX_NAME_LENGTH = 99;

// depth() counts the valid ancestors of an index, which gives these values.
enum Depth { ExperimentDepth = 0, CurveDepth = 1, SampleGroupDepth = 2 };

} // namespace

QExperimentsTreeModel::QExperimentsTreeModel(QSharedPointer<CTest> test, QObject *parent)
    : QTreeModel(parent)
    , m_test(test)
    , m_root(new CTreeItem(QMap<int, QVariant>{{Qt::DisplayRole, QStringLiteral("Name")}}, nullptr))
    , m_experimentIcon(QStringLiteral("://resources/Test Tube-48.png"))
    , m_curveIcon(QStringLiteral("://resources/std-curve-plot.png"))
    , m_relativePotencyIcon(QStringLiteral("://resources/Line Chart-48.png"))
    , m_controlCurveIcon(QStringLiteral("://resources/icons8-star-filled-48.png"))
{
    if (!m_test)
        return;
    // Existing experiments are added before listening starts, so none is inserted twice.
    for (int position = 0; position < experiments()->size(); ++position)
        onExperimentAdded(position);
    listenToTest();
}

QExperimentsTreeModel::~QExperimentsTreeModel()
{
    delete m_root;
}

CTreeItem *QExperimentsTreeModel::root() const
{
    return m_root;
}

CExperiments *QExperimentsTreeModel::experiments() const
{
    return m_test ? m_test->experimentList() : nullptr;
}

bool QExperimentsTreeModel::mayEdit() const
{
    // False when there is no test or no security policy.
    return m_test && m_test->securityPolicy()
           && m_test->securityPolicy()->hasPermission(ExperimentPermissions::EditPlates);
}

bool QExperimentsTreeModel::mayMarkOutliers() const
{
    return m_test && m_test->securityPolicy()
           && m_test->securityPolicy()->hasPermission(ExperimentPermissions::MarkOutliers);
}

CExperimentData *QExperimentsTreeModel::experimentAtRow(int row) const
{
    // Row n of the tree is experiment n of the manager.
    return experiments() ? experiments()->at(row) : nullptr;
}

int QExperimentsTreeModel::depth(const QModelIndex &index) const
{
    int ancestors = 0;
    // Worked: a sample-group index has a curve and an experiment above it before the invalid root,
    // so it gives 2.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        ++ancestors;
    return ancestors;
}

void QExperimentsTreeModel::listenToTest()
{
    CExperiments *manager = experiments();
    if (!manager)
        return;
    // Each call connects afresh, so it is paired with stopListening(), which drops every
    // connection from the manager to this model, the lambdas included.
    connect(manager, &CTestDataManager::dataAdded, this, &QExperimentsTreeModel::onExperimentAdded);
    connect(manager, &CTestDataManager::aboutToRemoveData, this, &QExperimentsTreeModel::onAboutToRemoveExperiment);
    connect(manager, &CTestDataManager::nameChanged, this, &QExperimentsTreeModel::onExperimentRenamed);
    connect(manager, &CExperiments::curveInserted, this,
            [this](int id, int curve, const QString &name) { onCurveInserted(id, curve, name); });
    connect(manager, &CExperiments::curveRemoved, this, &QExperimentsTreeModel::onCurveRemoved);
    connect(manager, &CExperiments::curveChanged, this,
            [this](int id, int curve, const QString &name) { onCurveChanged(id, curve, name); });
    connect(manager, &CExperiments::sampleGroupAdded, this, &QExperimentsTreeModel::onSampleGroupAdded);
    connect(manager, &CExperiments::sampleGroupRemoved, this, &QExperimentsTreeModel::onSampleGroupRemoved);
    connect(manager, &CTestDataManager::dataChanged, this, &QExperimentsTreeModel::onExperimentChanged);
}

void QExperimentsTreeModel::stopListening()
{
    if (CExperiments *manager = experiments())
        disconnect(manager, nullptr, this, nullptr);
}

Qt::ItemFlags QExperimentsTreeModel::flags(const QModelIndex &index) const
{
    const bool editing = mayEdit();
    // The empty area takes drops (refused by the drop rules) and is never
    // edited: item models may give the root no other flag.
    if (!index.isValid())
        return editing ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Experiments can be renamed and take curve drops; curves take sample-group drops; sample
    // groups take neither.
    switch (depth(index)) {
    case ExperimentDepth:
        if (editing)
            result |= Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
        break;
    case CurveDepth:
        if (editing)
            result |= Qt::ItemIsDropEnabled;
        break;
    default:
        break;
    }
    return result;
}

bool QExperimentsTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only an experiment's name can be edited.
    if (!mayEdit() || !index.isValid() || index.parent().isValid() || index.column() != 0)
        return false;
    if (role != Qt::EditRole && role != Qt::DisplayRole)
        return false;
    // A pasted name may carry characters no file can hold.
    const QString text = OutsideText::writableName(value.toString());
    const QVariant current = data(index, role);
    // Worked: a cleaned name of 100 characters, an empty one, or the current name is refused
    // before any command.
    if (text.isEmpty() || text.size() > MAX_NAME_LENGTH || text == current.toString())
        return false;
    // The command gets the experiment's id, not its row; a negative id means the manager has no
    // experiment at that row.
    const int id = experiments()->idAt(index.row());
    if (id < 0)
        return false;

    // The node is renamed here, and only if the command succeeds; the manager's nameChanged signal
    // is not received while the command runs.
    stopListening();
    const bool renamed =
        m_test->doCommand(new QRenameDataCommand(id, current.toString(), text, experiments()));
    if (renamed) {
        CTreeItem *node = itemForIndex(index);
        node->setData(0, text, Qt::DisplayRole);
        node->setData(0, text, Qt::EditRole);
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    }
    listenToTest();
    return renamed;
}

bool QExperimentsTreeModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Only the one row at row is removed, whatever count says; the parent's depth decides whether
    // that row is an experiment, a curve or a sample group.
    Q_UNUSED(count)
    if (!mayEdit() || row < 0 || row >= rowCount(parent))
        return false;
    if (!parent.isValid())
        return removeExperiment(row);
    if (!parent.parent().isValid())
        return removeCurve(row, parent);
    return removeSampleGroup(row, parent);
}

bool QExperimentsTreeModel::removeExperiment(int row)
{
    const int id = experiments()->idAt(row);
    if (id < 0)
        return false;
    stopListening();
    // The command first: its aboutToRemoveData closes the experiment's page,
    // which must not happen while views see a removal half done.
    m_test->doCommand(new QRemoveExperimentCommand(id, experiments()));
    beginRemoveRows(QModelIndex(), row, row);
    m_root->removeChild(row);
    endRemoveRows();
    listenToTest();
    return true;
}

bool QExperimentsTreeModel::removeCurve(int row, const QModelIndex &experimentIndex)
{
    // experimentIndex is the curve's parent, so its row gives the experiment.
    const int id = experiments()->idAt(experimentIndex.row());
    if (id < 0)
        return false;
    stopListening();
    m_test->doCommand(new QRemoveStandardCurveCommand(id, experiments(), row));
    beginRemoveRows(experimentIndex, row, row);
    itemForIndex(experimentIndex)->removeChild(row);
    endRemoveRows();
    // After the removal another curve may be first in a relative-potency experiment, so the
    // control icon is set again.
    updateControlCurveIcon();
    listenToTest();
    return true;
}

bool QExperimentsTreeModel::removeSampleGroup(int row, const QModelIndex &curveIndex)
{
    // The group's experiment is its grandparent; the command gets the curve row and the group's
    // shown name.
    const int id = experiments()->idAt(curveIndex.parent().row());
    if (id < 0)
        return false;
    const QString name = index(row, 0, curveIndex).data(Qt::DisplayRole).toString();
    stopListening();
    m_test->doCommand(new QRemoveSampleGroupCommand(id, experiments(), curveIndex.row(), name));
    beginRemoveRows(curveIndex, row, row);
    itemForIndex(curveIndex)->removeChild(row);
    endRemoveRows();
    listenToTest();
    return true;
}

QStringList QExperimentsTreeModel::mimeTypes() const
{
    return {Application::MIME_DRAG_DROP_GROUP};
}

bool QExperimentsTreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                            const QModelIndex &parent) const
{
    Q_UNUSED(action)
    if (!mayEdit() || column > 0 || !parent.isValid())
        return false;
    QString name;
    if (!draggedGroupName(data, &name))
        return false;
    switch (depth(parent)) {
    case ExperimentDepth: {
        // Dropped among the curves counts as dropped on the experiment.
        const int id = experiments()->idAt(parent.row());
        return id >= 0 && m_test->availableStandardNamesForExperiment(id).contains(name);
    }
    case CurveDepth: {
        const CExperimentData *experiment = experimentAtRow(parent.parent().row());
        if (!experiment)
            return false;
        const QList<QString> groups = experiment->sampleGroups(parent.row());
        // Groups can only be appended: a drop between existing rows is refused, as is a group the
        // curve already holds, and the name must be a local or standard group on the plates.
        if (row != -1 && row != groups.size())
            return false;
        if (groups.contains(name))
            return false;
        const CPlates *plates = m_test->plateList();
        return plates->localGroupNames().contains(name) || plates->standardGroupNames().contains(name);
    }
    default:
        return false;
    }
}

bool QExperimentsTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                         const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    QString name;
    // canDropMimeData has already succeeded, so the name is read again without checking.
    draggedGroupName(data, &name);
    // The tree follows through the manager's signals.
    if (depth(parent) == CurveDepth) {
        const int id = experiments()->idAt(parent.parent().row());
        // The new group's colour follows its type on the plates.
        const QColor colour = CGroupData::colorForType(m_test->plateList()->groupType(name));
        m_test->doCommand(new QAddSampleGroupCommand(id, experiments(), parent.row(), name, colour));
    } else {
        const int id = experiments()->idAt(parent.row());
        // The new curve starts from the analyte list's new fit map.
        m_test->doCommand(new QAddStandardCurveCommand(id, experiments(), name,
                                                       m_test->analyteList()->newCurveFitMap(), true));
    }
    return true;
}

bool QExperimentsTreeModel::addExperiment(CExperimentData::ExperimentType type)
{
    if (!mayEdit())
        return false;
    stopListening();
    m_test->doCommand(new AddExperimentCommand(experiments(), type));
    // Worked: with 3 experiments shown, a successful command leaves 4 in the manager, so
    // experiment 3 is appended; if the command fails the size stays 3 and nothing is added.
    const int position = m_root->childCount();
    if (position < experiments()->size())
        onExperimentAdded(position);
    listenToTest();
    return true;
}

bool QExperimentsTreeModel::isLocalCurve(int curveRow, const QModelIndex &experimentIndex) const
{
    if (!experimentIndex.isValid() || experimentIndex.parent().isValid())
        return false;
    const CExperimentData *experiment = experimentAtRow(experimentIndex.row());
    if (!experiment)
        return false;
    const QList<CExperimentCurveItem> curves = experiment->orderedStandards();
    if (curveRow < 0 || curveRow >= curves.size())
        return false;
    // A curve is local when some plate holds a group with its standard name.
    return m_test->plateList()->findPlateIdForGroup(curves.at(curveRow).standardName()) >= 0;
}

bool QExperimentsTreeModel::autoFitCurve(int curveRow, const QModelIndex &experimentIndex)
{
    return fitCurve(FitKind::AutoFit, curveRow, experimentIndex);
}

bool QExperimentsTreeModel::optimizeCurveFit(int curveRow, const QModelIndex &experimentIndex)
{
    return fitCurve(FitKind::CurveFit, curveRow, experimentIndex);
}

bool QExperimentsTreeModel::optimizeOutliers(int curveRow, const QModelIndex &experimentIndex)
{
    return fitCurve(FitKind::Outliers, curveRow, experimentIndex);
}

bool QExperimentsTreeModel::fitCurve(FitKind kind, int curveRow, const QModelIndex &experimentIndex)
{
    // Optimising the curve fit needs no outlier permission; auto-fit and outlier optimisation need
    // MarkOutliers.
    if (kind != FitKind::CurveFit && !mayMarkOutliers())
        return false;
    if (!experimentIndex.isValid() || experimentIndex.parent().isValid())
        return false;
    const int id = experiments()->idAt(experimentIndex.row());
    const CExperimentData *experiment = experiments()->find(id);
    if (!experiment)
        return false;
    const QList<CExperimentCurveItem> curves = experiment->orderedStandards();
    if (curveRow < 0 || curveRow >= curves.size())
        return false;
    const QString standard = curves.at(curveRow).standardName();
    // The command starts from the curve's current fit.
    const CCurveFitMap fit = curves.at(curveRow).fit();
    // Every analyte of the test; the changes come back through the signals.
    QUndoCommand *command = nullptr;
    switch (kind) {
    case FitKind::AutoFit:
        command = new QAutoFitCurveCommand(id, m_test, standard, fit, -1);
        break;
    case FitKind::CurveFit:
        command = new QOptimizeCurveFitCommand(id, m_test, standard, fit, -1);
        break;
    case FitKind::Outliers:
        command = new QOptimizeOutliersCommand(id, m_test, standard, fit, -1);
        break;
    }
    return m_test->doCommand(command);
}

QIcon QExperimentsTreeModel::experimentIcon(CExperimentData::ExperimentType type) const
{
    // Every type other than relative potency gets the test-tube icon.
    return type == CExperimentData::RelativePotency ? m_relativePotencyIcon : m_experimentIcon;
}

CTreeItem *QExperimentsTreeModel::createExperimentNode(const QString &name, CExperimentData::ExperimentType type)
{
    return new CTreeItem(QMap<int, QVariant>{{Qt::DisplayRole, name},
                                             {Qt::EditRole, name},
                                             {Qt::DecorationRole, experimentIcon(type)}},
                         m_root);
}

CTreeItem *QExperimentsTreeModel::createCurveNode(const QString &name, CTreeItem *parent)
{
    return new CTreeItem(QMap<int, QVariant>{{Qt::DisplayRole, name}, {Qt::DecorationRole, m_curveIcon}}, parent);
}

CTreeItem *QExperimentsTreeModel::createSampleGroupNode(const QString &name, CTreeItem *parent)
{
    // A group's icon follows its type on the plates.
    const QIcon icon = CGroupData::iconForType(m_test->plateList()->groupType(name));
    return new CTreeItem(QMap<int, QVariant>{{Qt::DisplayRole, name}, {Qt::DecorationRole, icon}}, parent);
}

CTreeItem *QExperimentsTreeModel::experimentNode(int experimentId, int *row) const
{
    // row is set to -1 when the id is unknown or the tree has no node at that position.
    const int position = experiments() ? experiments()->indexOf(experimentId) : -1;
    CTreeItem *node = position >= 0 ? m_root->child(position) : nullptr;
    if (row)
        *row = node ? position : -1;
    return node;
}

void QExperimentsTreeModel::appendSampleGroupRow(CTreeItem *curve, const QModelIndex &curveIndex,
                                                 const QString &name)
{
    const int row = curve->childCount();
    // The group is always appended as the curve's last child.
    beginInsertRows(curveIndex, row, row);
    curve->appendChild(createSampleGroupNode(name, curve));
    endInsertRows();
}

void QExperimentsTreeModel::updateControlCurveIcon()
{
    // The first curve of a relative-potency experiment is its control.
    for (int row = 0; row < m_root->childCount(); ++row) {
        // Other experiment types keep the plain curve icon on every curve.
        const CExperimentData *experiment = experimentAtRow(row);
        if (!experiment || experiment->type() != CExperimentData::RelativePotency)
            continue;
        CTreeItem *node = m_root->child(row);
        const QModelIndex experimentIndex = index(row, 0);
        for (int curve = 0; curve < node->childCount(); ++curve) {
            // Worked: three curves of a relative-potency experiment get star, plain, plain,
            // whatever they showed before an insertion or removal.
            node->child(curve)->setData(0, curve == 0 ? m_controlCurveIcon : m_curveIcon, Qt::DecorationRole);
            const QModelIndex curveIndex = index(curve, 0, experimentIndex);
            emit dataChanged(curveIndex, curveIndex, {Qt::DecorationRole});
        }
    }
}

void QExperimentsTreeModel::onExperimentAdded(int position)
{
    const CExperimentData *found = experimentAtRow(position);
    // A position past the end of the tree would leave a gap, so it is ignored.
    if (!found || position > m_root->childCount())
        return;
    const CExperimentData experiment = *found;
    // The whole subtree, curves with their groups, is built inside one insertion, so views see it
    // complete.
    beginInsertRows(QModelIndex(), position, position);
    CTreeItem *node = createExperimentNode(experiment.name(), experiment.type());
    m_root->insertChild(position, node);
    const QList<CExperimentCurveItem> curves = experiment.orderedStandards();
    for (int curve = 0; curve < curves.size(); ++curve) {
        CTreeItem *curveNode = createCurveNode(curves.at(curve).standardName(), node);
        node->appendChild(curveNode);
        const QList<QString> groups = experiment.sampleGroups(curve);
        for (const QString &group : groups)
            curveNode->appendChild(createSampleGroupNode(group, curveNode));
    }
    endInsertRows();
    updateControlCurveIcon();
}

void QExperimentsTreeModel::onAboutToRemoveExperiment(int position)
{
    // Runs before the manager removes the experiment, while the position still matches the tree
    // row.
    if (position < 0 || position >= m_root->childCount())
        return;
    beginRemoveRows(QModelIndex(), position, position);
    m_root->removeChild(position);
    endRemoveRows();
}

void QExperimentsTreeModel::onExperimentRenamed(int experimentId)
{
    int row = -1;
    CTreeItem *node = experimentNode(experimentId, &row);
    const CExperimentData *experiment = experiments()->find(experimentId);
    // Nothing happens for an id that is missing from the tree or from the manager.
    if (!node || !experiment)
        return;
    node->setData(0, experiment->name(), Qt::DisplayRole);
    node->setData(0, experiment->name(), Qt::EditRole);
    const QModelIndex changed = index(row, 0);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

void QExperimentsTreeModel::onCurveInserted(int experimentId, int curveIndex, const QString &standardName)
{
    int row = -1;
    CTreeItem *node = experimentNode(experimentId, &row);
    // curveIndex may equal childCount, which appends the curve.
    if (!node || curveIndex < 0 || curveIndex > node->childCount())
        return;
    beginInsertRows(index(row, 0), curveIndex, curveIndex);
    node->insertChild(curveIndex, createCurveNode(standardName, node));
    endInsertRows();
    updateControlCurveIcon();
}

void QExperimentsTreeModel::onCurveRemoved(int experimentId, int curveIndex)
{
    int row = -1;
    CTreeItem *node = experimentNode(experimentId, &row);
    if (!node || curveIndex < 0 || curveIndex >= node->childCount())
        return;
    beginRemoveRows(index(row, 0), curveIndex, curveIndex);
    node->removeChild(curveIndex);
    endRemoveRows();
    updateControlCurveIcon();
}

void QExperimentsTreeModel::onCurveChanged(int experimentId, int curveIndex, const QString &standardName)
{
    int row = -1;
    CTreeItem *node = experimentNode(experimentId, &row);
    CTreeItem *curve = node ? node->child(curveIndex) : nullptr;
    // Fits and colours change too, which the tree does not show.
    if (!curve || !curve->setData(0, standardName, Qt::DisplayRole))
        return;
    const QModelIndex changed = index(curveIndex, 0, index(row, 0));
    // Both roles are announced, although only the display text is set.
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

void QExperimentsTreeModel::onSampleGroupAdded(int experimentId, int curveIndex, const QString &name)
{
    int row = -1;
    CTreeItem *node = experimentNode(experimentId, &row);
    CTreeItem *curve = node ? node->child(curveIndex) : nullptr;
    if (curve)
        appendSampleGroupRow(curve, index(curveIndex, 0, index(row, 0)), name);
}

void QExperimentsTreeModel::onSampleGroupRemoved(int experimentId, int curveIndex, const QString &name)
{
    int row = -1;
    CTreeItem *node = experimentNode(experimentId, &row);
    CTreeItem *curve = node ? node->child(curveIndex) : nullptr;
    if (!curve)
        return;
    // Only the first group with that name is removed; if none matches, nothing changes.
    for (int group = 0; group < curve->childCount(); ++group) {
        if (curve->child(group)->data(0, Qt::DisplayRole).toString() == name) {
            beginRemoveRows(index(curveIndex, 0, index(row, 0)), group, group);
            curve->removeChild(group);
            endRemoveRows();
            return;
        }
    }
}

void QExperimentsTreeModel::onExperimentChanged(int experimentId)
{
    int row = -1;
    CTreeItem *node = experimentNode(experimentId, &row);
    const CExperimentData *found = experiments()->find(experimentId);
    if (!node || !found)
        return;
    const CExperimentData experiment = *found;
    const QModelIndex experimentIndex = index(row, 0);

    // The type is set after a redone addition has announced the experiment.
    node->setData(0, experimentIcon(experiment.type()), Qt::DecorationRole);
    emit dataChanged(experimentIndex, experimentIndex, {Qt::DecorationRole});

    const QList<CExperimentCurveItem> curves = experiment.orderedStandards();
    // Curves the tree missed or holds beyond the experiment's are put right
    // first, so that row j is curve j again.
    if (node->childCount() > curves.size()) {
        // Worked: a tree holding 4 curves for an experiment with 2 removes rows 2 and 3 in one
        // notification.
        beginRemoveRows(experimentIndex, int(curves.size()), node->childCount() - 1);
        while (node->childCount() > curves.size())
            node->removeChild(node->childCount() - 1);
        endRemoveRows();
    }
    if (node->childCount() < curves.size()) {
        // Missing curves are appended without groups; the loop below fills them in.
        beginInsertRows(experimentIndex, node->childCount(), int(curves.size()) - 1);
        for (int curve = node->childCount(); curve < curves.size(); ++curve)
            node->appendChild(createCurveNode(curves.at(curve).standardName(), node));
        endInsertRows();
    }

    for (int curve = 0; curve < curves.size(); ++curve) {
        // The curve's row is announced only when the node's setData reports a change.
        onCurveChanged(experimentId, curve, curves.at(curve).standardName());
        CTreeItem *curveNode = node->child(curve);
        const QList<QString> groups = experiment.sampleGroups(curve);
        QList<QString> shown;
        for (int group = 0; group < curveNode->childCount(); ++group)
            shown << curveNode->child(group)->data(0, Qt::DisplayRole).toString();
        const QModelIndex curveIndex = index(curve, 0, experimentIndex);
        // Rows that already read right stay, and so does their selection;
        // only their type icons are read again.
        if (shown == groups) {
            if (groups.isEmpty())
                continue;
            for (int group = 0; group < groups.size(); ++group) {
                const QIcon icon = CGroupData::iconForType(m_test->plateList()->groupType(groups.at(group)));
                curveNode->child(group)->setData(0, icon, Qt::DecorationRole);
            }
            emit dataChanged(index(0, 0, curveIndex), index(int(groups.size()) - 1, 0, curveIndex),
                             {Qt::DecorationRole});
            continue;
        }
        // onSampleGroupRemoved removes the first row with that name, which is row 0 here, so each
        // pass shrinks the curve by one row.
        while (curveNode->childCount() > 0)
            onSampleGroupRemoved(experimentId, curve, curveNode->child(0)->data(0, Qt::DisplayRole).toString());
        for (const QString &group : groups)
            appendSampleGroupRow(curveNode, curveIndex, group);
    }
    // Curve counts may have changed, so the control icon is set again.
    updateControlCurveIcon();
}
