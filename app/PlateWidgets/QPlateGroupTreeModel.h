#pragma once

#include "CGroupData.h"
#include "QTreeModel.h"

#include <QIcon>
#include <QSharedPointer>

class CPlateData;
class CTest;
class CTreeItem;

// The plate list's tree: every plate of a test, the four quadrants of a
// 384-well plate and the plate's well groups, each filed under the first
// quadrant that holds all of its wells, else under the plate. It follows the
// plates manager's signals, turns renames typed into it into commands and
// drags group rows out by name. Owns its nodes; shares the test.
class QPlateGroupTreeModel : public QTreeModel
{
    Q_OBJECT

public:
    QPlateGroupTreeModel(QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~QPlateGroupTreeModel() override;

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    // Plates only, and only at the end: the manager appends every new plate.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    CTreeItem *root() const override;

    // The longest name a row accepts (the list's editor takes one more).
    static const int MAX_NAME_LENGTH = 99;

private slots:
    void plateDataChanged(int plateId);
    void resetModel();
    void groupAdded(int plateId, CGroupData group);
    void groupRenamed(int plateId, QString oldName, QString newName);
    void aboutToRemoveGroup(int plateId, QString name);
    void groupMembersChanged(int plateId);

private:
    void createRootNode();
    void setupModelData();
    void connectSignals();
    void disconnectSignals();
    // The plate's own node, not yet in the tree.
    CTreeItem *createItemForPlate(int managerRow);
    CTreeItem *createPlateNode(const QString &name, int plateId, CTreeItem *parent) const;
    // Appends the plate of that manager row, then its quadrants and groups.
    void appendPlate(int managerRow);
    void addPlateChildren(CTreeItem *item, int plateId, const CPlateData &plate);
    static CTreeItem *createItemForGroup(const CGroupData &group, CTreeItem *parent);
    // Depth first, children in order; only group rows match, so that a
    // quadrant bearing a group's name is never taken for the group.
    CTreeItem *findNodeWithName(const QString &name, CTreeItem *start, bool matchSelf) const;

    CTreeItem *plateNode(int plateId) const;
    // The plate node, or the quadrant node that holds the whole group.
    CTreeItem *parentForGroup(CTreeItem *plateItem, const CPlateData &plate, const CGroupData &group) const;
    QModelIndex indexOfNode(CTreeItem *node) const;
    void insertNode(CTreeItem *parent, CTreeItem *node);
    void removeNode(CTreeItem *node);
    void fileGroup(int plateId, const CGroupData &group);
    bool canEdit() const;

    CTreeItem *m_root = nullptr;
    QIcon m_plateIcon;
    QSharedPointer<CTest> m_test;
};
