#pragma once

#include <QList>
#include <QMap>
#include <QVariant>

#include <atomic>
#include <vector>

// One node of an item tree: owns its children and keeps, per item-data role,
// the values of columns 0, 1, 2 ... Roles are independent lists, so a node may
// hold more columns under one role than under another. Subclasses add data of
// their own and are deleted whole through the virtual destructor.
class CTreeItem
{
public:
    // The constructors only record the parent; the parent's appendChild or
    // insertChild makes the node its child.
    explicit CTreeItem(CTreeItem *parent);
    CTreeItem(const QMap<int, QList<QVariant>> &roleData, CTreeItem *parent);
    // One column: each role of the map (ascending) with its value.
    CTreeItem(const QMap<int, QVariant> &values, CTreeItem *parent);
    virtual ~CTreeItem();

    CTreeItem(const CTreeItem &) = delete;
    CTreeItem &operator=(const CTreeItem &) = delete;

    void appendChild(CTreeItem *child);
    // Position 0 to childCount().
    void insertChild(int position, CTreeItem *child);
    // Deletes the child and its subtree; the position must name a child.
    void removeChild(int position);
    void removeAllChildren();
    // Detaches every child without deleting it; the caller owns them.
    QList<CTreeItem *> takeChildren();
    // Null outside 0 to childCount() - 1.
    CTreeItem *child(int position) const;
    int childCount() const;

    int columnCount(int role) const;
    QVariant data(int column, int role) const;
    // True when the stored value changed. A column past the role's list pads
    // it with invalid values first, even when nothing else changes.
    bool setData(int column, const QVariant &value, int role);
    // Pairs values[i] with roles[i]; true when any store changed a value.
    bool setData(int column, const QList<QVariant> &values, const QList<int> &roles);
    // Sets columns 0 to count - 1 of the role to the value.
    void fillData(int role, int count, const QVariant &value);
    // Empties the role's values (keeping their room).
    void clearData(int role);
    // Removes the columns from every role list long enough to hold them all;
    // true when any list became shorter.
    bool removeColumns(int position, int count);

    // Empties every role's values, as in a node just made, but keeps the
    // room they took: a model that refills the same shape of rows again and
    // again reuses its nodes instead of reallocating every list.
    void clearData();

    CTreeItem *parentItem() const;
    // For a detached node about to be appended or inserted elsewhere.
    void setParentItem(CTreeItem *parent);
    // Position among the parent's children: 0 without a parent, -1 when the
    // parent does not hold this node.
    int row() const;

private:
    // A node holds a handful of roles: a short array searched in order costs
    // far less per cell than a map lookup (and its detach check) on the
    // paths that fill and paint large trees.
    struct RoleValues
    {
        int role;
        QList<QVariant> values;
    };
    const QList<QVariant> *valuesOf(int role) const;
    QList<QVariant> &valuesFor(int role);

    QList<CTreeItem *> m_children;
    std::vector<RoleValues> m_roleData;
    CTreeItem *m_parent;
    // Where row() last found this node: checked before it is trusted, so
    // edits of the parent's list never make it wrong. Views ask every cell's
    // parent for its row; a search of a long list each time made that cost
    // grow with the square of the rows. Atomic: a writer's thread may read
    // the tree while the window paints it.
    mutable std::atomic<int> m_rowHint{0};
};
