/*
 * Shows the test's plates as a tree, with editing. A 384-well plate first gets four quadrant
 * nodes, and each group then goes under the quadrant that holds all of its wells, or else under
 * the plate. Plate and quadrant nodes carry a plate id; group nodes do not, and that is how the
 * code tells them apart. Renames, inserts and removals become undo commands run through the test.
 * The tree follows the plate manager's signals, and insertRows and removeRows disconnect those
 * signals while they edit the tree by hand.
 */
#include "QPlateGroupTreeModel.h"

#include "Application.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CTreeItem.h"
#include "CUserRoles.h"
#include "OutsideText.h"
#include "PlatePermissions.h"
#include "QAddDataCommand.h"
#include "QRemovePlateCommand.h"
#include "QRenameDataCommand.h"
#include "QRenameGroupCommand.h"
#include "QRenameQuadrantCommand.h"
#include "SecurityPolicy.h"

#include <QMimeData>

namespace {

const int QUADRANTS = 4;

// The root has no plate id either, but the searches never test the root against a name.
bool isGroupNode(const CTreeItem *node)
{
    return !node->data(0, CUserRoles::PlateIdRole).isValid();
}

QString quadrantName(const CPlateData &plate, int quadrant)
{
    return plate.quadName(CWellLocation::LocationType(quadrant));
}

} // namespace

QPlateGroupTreeModel::QPlateGroupTreeModel(QSharedPointer<CTest> test, QObject *parent)
    : QTreeModel(parent)
    , m_plateIcon(QStringLiteral(":/resources/Grid-40.png"))
    , m_test(test)
{
    // The root must exist before the plates are appended. The signals are connected last, so no
    // manager signal arrives while the tree is only partly built.
    createRootNode();
    setupModelData();
    connectSignals();
}

QPlateGroupTreeModel::~QPlateGroupTreeModel()
{
    // The model owns the root made in createRootNode.
    delete m_root;
}

CTreeItem *QPlateGroupTreeModel::root() const
{
    return m_root;
}

void QPlateGroupTreeModel::createRootNode()
{
    // The root holds only the header text "Name". indexOfNode never gives it a valid index.
    m_root = new CTreeItem(QMap<int, QList<QVariant>>{{Qt::DisplayRole, {QStringLiteral("Name")}}}, nullptr);
}

bool QPlateGroupTreeModel::canEdit() const
{
    // With no test, or no policy, the tree is read-only.
    const QSharedPointer<SecurityPolicy> policy = m_test ? m_test->securityPolicy() : nullptr;
    return policy && policy->hasPermission(PlatePermissions::EditPlates);
}

Qt::ItemFlags QPlateGroupTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (canEdit()) {
        result |= Qt::ItemIsEditable;
        // Plates and quadrants carry a plate id, so only group nodes can be dragged.
        if (!index.data(CUserRoles::PlateIdRole).isValid())
            result |= Qt::ItemIsDragEnabled;
    }
    return result;
}

bool QPlateGroupTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // A pasted name may carry characters no file can hold.
    const QString name = OutsideText::writableName(value.toString());
    // The length is checked on the name after it is cleaned, not on the raw value.
    if (name.isEmpty() || name.size() > MAX_NAME_LENGTH)
        return false;
    // An unchanged name returns false, so no empty command goes onto the undo stack.
    if (name == index.data(role).toString())
        return false;
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || index.column() != 0)
        return false;
    // The views ask the flags; a caller that does not is held to the same
    // permission.
    if (!canEdit())
        return false;

    CPlates *plates = m_test->plateList();
    const QString current = index.data(role).toString();
    const QVariant plateId = index.data(CUserRoles::PlateIdRole);
    QUndoCommand *command = nullptr;
    // A group's parent is either a plate or a quadrant, and both carry the plate id, so groupPlate
    // is right in both cases.
    if (!plateId.isValid()) {
        const int groupPlate = index.parent().data(CUserRoles::PlateIdRole).toInt();
        command = new QRenameGroupCommand(groupPlate, current, name, plates);
    } else if (!index.parent().isValid()) {
        command = new QRenameDataCommand(plateId.toInt(), current, name, plates);
    } else {
        const int row = index.row();
        // Quadrant nodes are a plate's first four children, so row 0 to 3 maps to quadrant 1 to 4.
        // For example, row 2 is quadrant 3.
        const auto quadrant = CWellLocation::LocationType(row < QUADRANTS ? row + 1 : 0);
        command = new QRenameQuadrantCommand(plateId.toInt(), plates, quadrant, name);
    }
    // The tree is not changed here; the manager's signals bring the new name back to the nodes.
    return m_test->doCommand(command);
}

QStringList QPlateGroupTreeModel::mimeTypes() const
{
    return {Application::MIME_DRAG_DROP_GROUP};
}

QMimeData *QPlateGroupTreeModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    // Only the first index's display name is sent, encoded as UTF-8. The other selected indexes
    // are ignored.
    mime->setData(Application::MIME_DRAG_DROP_GROUP, indexes.first().data(Qt::DisplayRole).toString().toUtf8());
    return mime;
}

bool QPlateGroupTreeModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // The manager appends: rows announced anywhere else would not match it.
    if (parent.isValid() || count < 1 || row != m_root->childCount())
        return false;
    CPlates *plates = m_test->plateList();
    // The manager's own signals would rebuild the tree under our feet.
    disconnectSignals();
    bool added = true;
    for (int i = 0; i < count && added; ++i) {
        // Each plate is added by its own command, and the loop stops at the first failure. The
        // manager appends, so the new plate is always its last row.
        added = m_test->doCommand(new QAddDataCommand(plates, QStringLiteral("Plate")));
        if (added)
            appendPlate(plates->size() - 1);
    }
    // Once the signals are connected again, later manager changes are followed as usual.
    connectSignals();
    return added;
}

bool QPlateGroupTreeModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > m_root->childCount())
        return false;
    CPlates *plates = m_test->plateList();
    disconnectSignals();
    bool removed = true;
    for (int i = 0; i < count && removed; ++i) {
        // The row stays fixed because, after each removal, the next plate moves up into it. For
        // example, row 1 with count 2 removes the plates at first in rows 1 and 2. This works
        // because tree rows follow the manager's order.
        const int plateId = plates->idAt(row);
        removed = plateId >= 0 && m_test->doCommand(new QRemovePlateCommand(plateId, plates));
        if (!removed)
            break;
        // With the signals cut, the tree row has to be removed by hand, and only after the command
        // has succeeded.
        beginRemoveRows(QModelIndex(), row, row);
        m_root->removeChild(row);
        endRemoveRows();
    }
    connectSignals();
    return removed;
}

void QPlateGroupTreeModel::connectSignals()
{
    CPlates *plates = m_test->plateList();
    // Name and data changes only refresh texts. Adding, removing or resizing a plate rebuilds the
    // whole tree.
    connect(plates, &CPlates::dataChanged, this, &QPlateGroupTreeModel::plateDataChanged);
    connect(plates, &CPlates::nameChanged, this, &QPlateGroupTreeModel::plateDataChanged);
    connect(plates, &CPlates::dataRemoved, this, &QPlateGroupTreeModel::resetModel);
    connect(plates, &CPlates::dataAdded, this, &QPlateGroupTreeModel::resetModel);
    connect(plates, &CPlates::groupAdded, this, &QPlateGroupTreeModel::groupAdded);
    connect(plates, &CPlates::groupMembersChanged, this, &QPlateGroupTreeModel::groupMembersChanged);
    connect(plates, &CPlates::groupRemoved, this, &QPlateGroupTreeModel::aboutToRemoveGroup);
    connect(plates, &CPlates::groupRenamed, this, &QPlateGroupTreeModel::groupRenamed);
    connect(plates, &CPlates::plateSizeChanged, this, &QPlateGroupTreeModel::resetModel);
}

void QPlateGroupTreeModel::disconnectSignals()
{
    // This drops every connection from the manager to this model, not just the ones made in
    // connectSignals.
    disconnect(m_test->plateList(), nullptr, this, nullptr);
}

CTreeItem *QPlateGroupTreeModel::createPlateNode(const QString &name, int plateId, CTreeItem *parent) const
{
    // The name goes under both the display and edit roles, so the editor opens with the current
    // text.
    return new CTreeItem(QMap<int, QVariant>{{Qt::DisplayRole, name},
                                             {Qt::EditRole, name},
                                             {Qt::DecorationRole, m_plateIcon},
                                             {CUserRoles::PlateIdRole, plateId}},
                         parent);
}

void QPlateGroupTreeModel::addPlateChildren(CTreeItem *item, int plateId, const CPlateData &plate)
{
    // The quadrants are appended before any group, so children 0 to 3 are always the quadrants;
    // parentForGroup and plateDataChanged depend on this.
    if (plate.plateSize() == CPlateData::Plate384) {
        for (int quadrant = 1; quadrant <= QUADRANTS; ++quadrant)
            insertNode(item, createPlateNode(quadrantName(plate, quadrant), plateId, item));
    }
    const QList<CGroupData> groups = plate.groups();
    for (const CGroupData &group : groups) {
        CTreeItem *parent = parentForGroup(item, plate, group);
        insertNode(parent, createItemForGroup(group, parent));
    }
}

CTreeItem *QPlateGroupTreeModel::createItemForPlate(int managerRow)
{
    CPlates *plates = m_test->plateList();
    return createPlateNode(plates->at(managerRow)->name(), plates->idAt(managerRow), m_root);
}

void QPlateGroupTreeModel::appendPlate(int managerRow)
{
    // Every row is announced as it goes in, so that the list opens each
    // parent that receives rows.
    CTreeItem *item = createItemForPlate(managerRow);
    // The plate goes in before its children, so it already has an index when their rows are
    // announced.
    insertNode(m_root, item);
    const int plateId = m_test->plateList()->idAt(managerRow);
    addPlateChildren(item, plateId, *m_test->plateList()->at(managerRow));
}

CTreeItem *QPlateGroupTreeModel::createItemForGroup(const CGroupData &group, CTreeItem *parent)
{
    return new CTreeItem(QMap<int, QVariant>{{Qt::DisplayRole, group.name()},
                                             {Qt::EditRole, group.name()},
                                             {Qt::DecorationRole, group.icon()},
                                             {CUserRoles::GroupDataRole, QVariant::fromValue(group)}},
                         parent);
}

CTreeItem *QPlateGroupTreeModel::parentForGroup(CTreeItem *plateItem, const CPlateData &plate,
                                                const CGroupData &group) const
{
    // Plates of any size other than 384 wells keep their groups directly under the plate node.
    if (plate.plateSize() != CPlateData::Plate384)
        return plateItem;
    for (int quadrant = 1; quadrant <= QUADRANTS; ++quadrant) {
        CTreeItem *quadrantItem = plateItem->child(quadrant - 1);
        // The first quadrant that holds the whole group wins. A group that spans quadrants stays
        // under the plate.
        if (quadrantItem && !isGroupNode(quadrantItem)
            && plate.isGroupEntirelyInQuad(CWellLocation::LocationType(quadrant), group))
            return quadrantItem;
    }
    return plateItem;
}

void QPlateGroupTreeModel::setupModelData()
{
    for (int row = 0; row < m_test->plateList()->size(); ++row)
        appendPlate(row);
}

QModelIndex QPlateGroupTreeModel::indexOfNode(CTreeItem *node) const
{
    if (!node || node == m_root)
        return QModelIndex();
    // The node pointer itself is stored in the index, with its row inside its own parent.
    return createIndex(node->row(), 0, node);
}

void QPlateGroupTreeModel::insertNode(CTreeItem *parent, CTreeItem *node)
{
    // Nodes are only ever appended, so a moved or re-filed node ends up last among its siblings.
    const int position = parent->childCount();
    beginInsertRows(indexOfNode(parent), position, position);
    parent->appendChild(node);
    endInsertRows();
}

void QPlateGroupTreeModel::removeNode(CTreeItem *node)
{
    CTreeItem *parent = node->parentItem();
    // The row is read before the node is taken out of its parent.
    const int row = node->row();
    beginRemoveRows(indexOfNode(parent), row, row);
    parent->removeChild(row);
    endRemoveRows();
}

CTreeItem *QPlateGroupTreeModel::plateNode(int plateId) const
{
    // This relies on the plate's row in the tree being equal to its index in the manager.
    return m_root->child(m_test->plateList()->indexOf(plateId));
}

CTreeItem *QPlateGroupTreeModel::findNodeWithName(const QString &name, CTreeItem *start, bool matchSelf) const
{
    if (!start)
        return nullptr;
    // With matchSelf false, the starting node itself is never matched. Only group nodes are
    // compared, depth first, and the first match is returned, including matches under quadrants.
    if (matchSelf && isGroupNode(start) && start->data(0, Qt::DisplayRole).toString() == name)
        return start;
    for (int row = 0; row < start->childCount(); ++row) {
        if (CTreeItem *found = findNodeWithName(name, start->child(row), true))
            return found;
    }
    return nullptr;
}

void QPlateGroupTreeModel::plateDataChanged(int plateId)
{
    CTreeItem *item = plateNode(plateId);
    const CPlateData *plate = m_test->plateList()->find(plateId);
    if (!item || !plate)
        return;
    // dataChanged is sent only when the item's setData reports a change.
    if (item->setData(0, {plate->name(), plate->name()}, {Qt::DisplayRole, Qt::EditRole})) {
        const QModelIndex index = indexOfNode(item);
        emit dataChanged(index, index);
    }
    if (plate->plateSize() != CPlateData::Plate384)
        return;
    int first = -1;
    int last = -1;
    for (int quadrant = 1; quadrant <= QUADRANTS; ++quadrant) {
        CTreeItem *quadrantItem = item->child(quadrant - 1);
        // The scan stops at the first child that is not a quadrant.
        if (!quadrantItem || isGroupNode(quadrantItem))
            break;
        const QString name = quadrantName(*plate, quadrant);
        if (quadrantItem->setData(0, {name, name}, {Qt::DisplayRole, Qt::EditRole})) {
            // One signal covers the first to the last changed quadrant. For example, if quadrants
            // 2 and 4 change, rows 1 to 3 are sent, including the unchanged row 2.
            first = first < 0 ? quadrant - 1 : first;
            last = quadrant - 1;
        }
    }
    if (first >= 0) {
        const QModelIndex parent = indexOfNode(item);
        emit dataChanged(index(first, 0, parent), index(last, 0, parent));
    }
}

void QPlateGroupTreeModel::resetModel()
{
    // The removal is announced only when there are rows, because an empty range cannot be
    // announced.
    if (m_root->childCount() > 0) {
        beginRemoveRows(QModelIndex(), 0, m_root->childCount() - 1);
        m_root->removeAllChildren();
        endRemoveRows();
    }
    setupModelData();
}

void QPlateGroupTreeModel::fileGroup(int plateId, const CGroupData &group)
{
    CTreeItem *item = plateNode(plateId);
    const CPlateData *plate = m_test->plateList()->find(plateId);
    if (!item || !plate)
        return;
    // A group already in the tree is moved, never doubled: the manager
    // announces a new group before its members, and an undo announces the
    // groups it brings back after a rebuild has listed them.
    if (CTreeItem *existing = findNodeWithName(group.name(), item, false))
        removeNode(existing);
    // The parent is worked out again each time, so a group moves between quadrant and plate as its
    // wells change.
    CTreeItem *parent = parentForGroup(item, *plate, group);
    insertNode(parent, createItemForGroup(group, parent));
}

void QPlateGroupTreeModel::groupAdded(int plateId, CGroupData group)
{
    fileGroup(plateId, group);
}

void QPlateGroupTreeModel::groupRenamed(int plateId, QString oldName, QString newName)
{
    // If plateNode gives null, the search also gives null, and nothing happens.
    CTreeItem *node = findNodeWithName(oldName, plateNode(plateId), false);
    if (!node)
        return;
    node->setData(0, {newName, newName}, {Qt::DisplayRole, Qt::EditRole});
    const QModelIndex index = indexOfNode(node);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
}

void QPlateGroupTreeModel::aboutToRemoveGroup(int plateId, QString name)
{
    if (CTreeItem *node = findNodeWithName(name, plateNode(plateId), false))
        removeNode(node);
}

void QPlateGroupTreeModel::groupMembersChanged(int plateId)
{
    const CPlateData *plate = m_test->plateList()->find(plateId);
    if (!plate)
        return;
    // Every group of the plate is filed again, so it moves to its current parent and ends up last
    // there.
    const QList<CGroupData> groups = plate->groups();
    for (const CGroupData &group : groups)
        fileGroup(plateId, group);
}
