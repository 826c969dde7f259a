/*
 * Keeps a test's items in two parallel lists, m_items and m_ids, whose positions match: every add,
 * insert and remove changes both at the same index. Ids come from an atomic counter starting at 1.
 * Names pass through the naming strategy, checked against a lazily built count of current names
 * that nameAdded and nameRemoved keep in step once it exists. Subclasses supply the item type
 * through createData and defaultName. They are told through itemsAboutToChange before an item made
 * elsewhere joins. Edits go to the document's undo stack through doCommand.
 */
#include "CTestDataManager.h"

#include "CNumberedNamingStrategy.h"
#include "CTestData.h"
#include "DocumentUndoStack.h"
#include "SecurityPolicy.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace {

// This is the upper bound rename enforces when not forced; a name of exactly 100 characters
// passes.
constexpr int MAX_NAME_LENGTH = 100;

} // namespace

CTestDataManager::CTestDataManager(QObject *parent)
    : QObject(parent)
    , m_nextId(1)
    , m_namingStrategy(new CNumberedNamingStrategy)
{
}

CTestDataManager::~CTestDataManager()
{
    qDeleteAll(m_items);
    delete m_namingStrategy;
}

CTestData *CTestDataManager::at(int index) const
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.at(index);
}

CTestData *CTestDataManager::find(int id) const
{
    return at(indexOf(id));
}

int CTestDataManager::indexOf(QString name) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->name() == name)
            return i;
    }
    return -1;
}

int CTestDataManager::indexOf(int id) const
{
    // A relaxed load is enough because the hint is only a guess, checked against m_ids before use.
    // A stale hint after an insert or removal just falls back to the scan.
    const int hint = m_lastIndex.loadRelaxed();
    if (hint >= 0 && hint < m_ids.size() && m_ids.at(hint) == id)
        return hint;
    const int index = int(m_ids.indexOf(id));
    // A miss leaves the hint alone, so an unknown id never replaces a useful one.
    if (index >= 0)
        m_lastIndex.storeRelaxed(index);
    return index;
}

int CTestDataManager::idAt(int index) const
{
    if (index < 0 || index >= m_ids.size())
        return -1;
    return m_ids.at(index);
}

int CTestDataManager::add()
{
    return add(defaultName());
}

int CTestDataManager::add(QString name)
{
    CTestData *data = createData();
    if (m_securityPolicy)
        data->setCreatedBy(m_securityPolicy->username());
    data->setName(uniqueName(name));
    const int id = takeNextId();
    // Counted before the append. If the counts are not built yet, nameAdded does nothing and the
    // first nameCounts call counts the new item with the rest.
    nameAdded(data->name());
    m_items.append(data);
    m_ids.append(id);
    // The new item is last, so its index is size - 1: with three items before, this emits
    // dataAdded(3).
    emit dataAdded(int(m_items.size()) - 1);
    return id;
}

int CTestDataManager::insert(int index, const QString &name)
{
    if (index < 0 || index > m_items.size())
        return -1;
    CTestData *data = createData();
    // An empty name falls back to defaultName.
    data->setName(uniqueName(name.isEmpty() ? defaultName() : name));
    const int id = takeNextId();
    nameAdded(data->name());
    m_items.insert(index, data);
    m_ids.insert(index, id);
    emit dataAdded(index);
    return id;
}

void CTestDataManager::removeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // Emitted while the item is still in place, so listeners can read it at that index before it
    // goes.
    emit aboutToRemoveData(index);
    nameRemoved(m_items.at(index)->name());
    delete m_items.takeAt(index);
    m_ids.removeAt(index);
    emit dataRemoved();
}

void CTestDataManager::remove(int id)
{
    removeAt(indexOf(id));
}

bool CTestDataManager::rename(int id, const QString &name, bool force)
{
    if (!force) {
        if (name.size() < 1 || name.size() > MAX_NAME_LENGTH)
            return false;
        // The count map keeps only names with a count above zero, so this also holds for the
        // item's own current name: renaming A to A is refused.
        if (nameCounts().contains(name))
            return false;
    }
    CTestData *data = find(id);
    if (!data)
        return false;
    // Moves one count from the old name to the new one; with force this may leave a name counted
    // twice.
    nameRemoved(data->name());
    data->setName(name);
    nameAdded(name);
    emit nameChanged(id);
    return true;
}

void CTestDataManager::clear()
{
    // Runs backwards so each index still points at an item. Walking forwards, each removal would
    // shift the rest down and every other item would be skipped.
    for (int i = int(m_items.size()) - 1; i >= 0; --i)
        removeAt(i);
}

void CTestDataManager::changeDescription(int id, QString description)
{
    CTestData *data = find(id);
    // The same text gives no signal, so listeners hear only real changes.
    if (!data || data->description() == description)
        return;
    data->setDescription(description);
    emit descriptionChanged(id);
}

void CTestDataManager::setCreatedBy(int id, QString createdBy)
{
    CTestData *data = find(id);
    if (data && data->createdBy() != createdBy)
        data->setCreatedBy(createdBy);
}

void CTestDataManager::setCreatedOn(int id, QDateTime createdOn)
{
    CTestData *data = find(id);
    if (data && data->createdOn() != createdOn)
        data->setCreatedOn(createdOn);
}

QString CTestDataManager::defaultName() const
{
    return QStringLiteral("New Data");
}

CTestData *CTestDataManager::createData()
{
    return new CTestData;
}

int CTestDataManager::size() const
{
    return int(m_items.size());
}

QStringList CTestDataManager::currentNames() const
{
    QStringList names;
    names.reserve(m_items.size());
    for (const CTestData *data : m_items)
        names.append(data->name());
    return names;
}

QList<int> CTestDataManager::ids() const
{
    return m_ids;
}

int CTestDataManager::insertData(int index, CTestData *data)
{
    if (!data || index < 0 || index > m_items.size())
        return -1;
    // Called before the lists change, so a subclass can adjust its own state first.
    itemsAboutToChange();
    const int id = takeNextId();
    nameAdded(data->name());
    m_items.insert(index, data);
    m_ids.insert(index, id);
    return id;
}

QString CTestDataManager::nextAvailableName(const QString &name) const
{
    return uniqueName(name);
}

QString CTestDataManager::uniqueName(const QString &name) const
{
    return m_namingStrategy->getUniqueName(name, nameCounts(), m_nameHints);
}

const QHash<QString, int> &CTestDataManager::nameCounts() const
{
    // For example, items A, A and B give {A: 2, B: 1}. Later changes adjust the map through
    // nameAdded and nameRemoved until forgetNames drops it.
    if (!m_namesCounted) {
        m_nameCounts.clear();
        m_nameCounts.reserve(m_items.size());
        for (const CTestData *data : m_items)
            ++m_nameCounts[data->name()];
        m_namesCounted = true;
    }
    return m_nameCounts;
}

void CTestDataManager::nameAdded(const QString &name)
{
    if (m_namesCounted)
        ++m_nameCounts[name];
}

void CTestDataManager::nameRemoved(const QString &name)
{
    // A name that frees up may be the first free number of a count.
    m_nameHints.clear();
    if (!m_namesCounted)
        return;
    const auto count = m_nameCounts.find(name);
    // A count that reaches zero is erased, so contains() in rename sees only names still in use.
    if (count != m_nameCounts.end() && --count.value() <= 0)
        m_nameCounts.erase(count);
}

void CTestDataManager::forgetNames()
{
    m_nameCounts.clear();
    m_namesCounted = false;
    m_nameHints.clear();
}

void CTestDataManager::setNameGenerator(NamingStrategy *strategy)
{
    // Passing the current strategy again must not delete it, and a null one is ignored, so a
    // strategy is always set.
    if (!strategy || strategy == m_namingStrategy)
        return;
    delete m_namingStrategy;
    m_namingStrategy = strategy;
    // Hints kept under the previous strategy are dropped with it.
    m_nameHints.clear();
}

DocumentUndoStack *CTestDataManager::undoStack() const
{
    return m_undoStack;
}

void CTestDataManager::setUndoStack(DocumentUndoStack *undoStack)
{
    m_undoStack = undoStack;
}

QAuditTrail *CTestDataManager::auditTrail() const
{
    return m_auditTrail;
}

void CTestDataManager::setAuditTrail(QAuditTrail *auditTrail)
{
    m_auditTrail = auditTrail;
}

QSharedPointer<SecurityPolicy> CTestDataManager::securityPolicy() const
{
    return m_securityPolicy;
}

void CTestDataManager::setSecurityPolicy(QSharedPointer<SecurityPolicy> policy)
{
    m_securityPolicy = policy;
}

bool CTestDataManager::doCommand(QUndoCommand *command)
{
    return DocumentUndoStack::pushCommand(m_undoStack, command);
}

// fetchAndAdd returns the value before the increment: a new manager gives 1, then 2, and so on.
int CTestDataManager::takeNextId()
{
    // Tests are built on pool threads; the counter is atomic so that an id
    // is never handed out twice.
    return m_nextId.fetchAndAddOrdered(1);
}
