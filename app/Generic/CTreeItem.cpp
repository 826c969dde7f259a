/*
 * Implements the tree node: each node owns its children and deletes them, and with them their
 * subtrees, when it is destroyed. Per-role values live in a short vector of role entries. valuesOf
 * finds a role for reading and gives null when the role is absent. valuesFor is used for writing
 * and adds an empty entry on demand. row() keeps a cached position and checks it against the
 * parent's child list before using it.
 */
#include "CTreeItem.h"

#include <utility>

CTreeItem::CTreeItem(CTreeItem *parent)
    : m_parent(parent)
{
}

CTreeItem::CTreeItem(const QMap<int, QList<QVariant>> &roleData, CTreeItem *parent)
    : m_parent(parent)
{
    // Map keys are unique, so each role gets one entry, in ascending role order.
    m_roleData.reserve(size_t(roleData.size()));
    for (auto it = roleData.cbegin(); it != roleData.cend(); ++it)
        m_roleData.push_back({it.key(), it.value()});
}

CTreeItem::CTreeItem(const QMap<int, QVariant> &values, CTreeItem *parent)
    : m_parent(parent)
{
    // Each value goes through setData into column 0, so even an invalid value creates its role
    // with one invalid column, and columnCount then gives 1.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setData(0, it.value(), it.key());
}

CTreeItem::~CTreeItem()
{
    // Children handed out by takeChildren are no longer in the list and survive.
    qDeleteAll(m_children);
}

void CTreeItem::appendChild(CTreeItem *child)
{
    m_children.append(child);
}

void CTreeItem::insertChild(int position, CTreeItem *child)
{
    m_children.insert(position, child);
}

void CTreeItem::removeChild(int position)
{
    delete m_children.takeAt(position);
}

void CTreeItem::removeAllChildren()
{
    // The member is emptied before any deletion runs, so m_children never holds a pointer to a
    // deleted node.
    const QList<CTreeItem *> children = std::exchange(m_children, {});
    qDeleteAll(children);
}

QList<CTreeItem *> CTreeItem::takeChildren()
{
    // The detached children still point at this node as their parent until setParentItem changes
    // it.
    return std::exchange(m_children, {});
}

CTreeItem *CTreeItem::child(int position) const
{
    if (position < 0 || position >= m_children.size())
        return nullptr;
    return m_children.at(position);
}

int CTreeItem::childCount() const
{
    return int(m_children.size());
}

const QList<QVariant> *CTreeItem::valuesOf(int role) const
{
    // Each role appears at most once, because valuesFor adds a role only when this search misses
    // it.
    for (const RoleValues &entry : m_roleData) {
        if (entry.role == role)
            return &entry.values;
    }
    return nullptr;
}

QList<QVariant> &CTreeItem::valuesFor(int role)
{
    for (RoleValues &entry : m_roleData) {
        if (entry.role == role)
            return entry.values;
    }
    // push_back may reallocate the vector, so a pointer or reference from an earlier valuesOf or
    // valuesFor call can become invalid.
    m_roleData.push_back({role, {}});
    return m_roleData.back().values;
}

int CTreeItem::columnCount(int role) const
{
    const QList<QVariant> *values = valuesOf(role);
    // An absent role and a cleared role both count as zero columns.
    return values ? int(values->size()) : 0;
}

QVariant CTreeItem::data(int column, int role) const
{
    const QList<QVariant> *values = valuesOf(role);
    if (!values || column < 0 || column >= values->size())
        return QVariant();
    return values->at(column);
}

bool CTreeItem::setData(int column, const QVariant &value, int role)
{
    if (column < 0)
        return false;
    // Example: with one stored column, setData(3, v) resizes the list to 4, which leaves columns 1
    // and 2 invalid.
    QList<QVariant> &values = valuesFor(role);
    // One allocation for the padding, not one append each.
    if (values.size() <= column)
        values.resize(column + 1);
    // An empty slot needs no comparison (and no conversion attempt).
    if (!values.at(column).isValid()) {
        // Storing an invalid value into an empty slot reports no change, even when the list was
        // just padded.
        if (!value.isValid())
            return false;
        values[column] = value;
        return true;
    }
    if (values.at(column) == value)
        return false;
    values[column] = value;
    return true;
}

bool CTreeItem::setData(int column, const QList<QVariant> &values, const QList<int> &roles)
{
    bool changed = false;
    // Surplus entries are ignored: with 3 values and 2 roles, only 2 stores run.
    const qsizetype pairs = qMin(values.size(), roles.size());
    for (qsizetype i = 0; i < pairs; ++i)
        changed = setData(column, values.at(i), roles.at(i)) || changed;
    return changed;
}

void CTreeItem::fillData(int role, int count, const QVariant &value)
{
    // A count of zero or less does not even create the role.
    if (count <= 0)
        return;
    QList<QVariant> &values = valuesFor(role);
    // A longer list keeps its extra columns: with 5 columns and a count of 3, columns 3 and 4 stay
    // as they are.
    if (values.size() < count)
        values.resize(count);
    for (int column = 0; column < count; ++column)
        values[column] = value;
}

void CTreeItem::clearData(int role)
{
    for (RoleValues &entry : m_roleData) {
        if (entry.role == role)
            entry.values.clear();
    }
}

bool CTreeItem::removeColumns(int position, int count)
{
    bool shortened = false;
    for (RoleValues &entry : m_roleData) {
        // Each list is judged alone. With position 1 and count 2, a 4-column list keeps columns 0
        // and 3, while a 2-column list stays whole.
        if (position < 0 || count <= 0 || entry.values.size() < position + count)
            continue;
        entry.values.remove(position, count);
        shortened = true;
    }
    return shortened;
}

void CTreeItem::clearData()
{
    // clear() keeps an unshared list's capacity; a role left empty is absent
    // to data() and columnCount() alike.
    for (RoleValues &entry : m_roleData)
        entry.values.clear();
}

CTreeItem *CTreeItem::parentItem() const
{
    return m_parent;
}

void CTreeItem::setParentItem(CTreeItem *parent)
{
    m_parent = parent;
}

int CTreeItem::row() const
{
    if (!m_parent)
        return 0;
    const QList<CTreeItem *> &siblings = m_parent->m_children;
    // Relaxed order is enough because the hint is only a guess, and it is checked against the list
    // before it is used.
    const int hint = m_rowHint.load(std::memory_order_relaxed);
    if (hint < siblings.size() && siblings.at(hint) == this)
        return hint;
    const int found = int(siblings.indexOf(const_cast<CTreeItem *>(this)));
    // A miss is not stored, so the hint never becomes negative and the bounds check above needs no
    // lower limit.
    if (found >= 0)
        m_rowHint.store(found, std::memory_order_relaxed);
    return found;
}
