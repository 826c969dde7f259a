#pragma once

#include <QAtomicInt>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class CTestData;
class NamingStrategy;
class QAuditTrail;
class SecurityPolicy;
class QUndoCommand;
class DocumentUndoStack;

// Base of the id-keyed managers of a test (plates, experiments, analytes,
// groups). Owns its items; gives each an id for life, counting up from 1;
// keeps names unique through its naming strategy and announces every
// addition, removal and change. Everything else addresses items by id;
// positions appear only in the add and remove signals.
//
// Undo snapshots read and replace the lists only through
// CTestDataManagerInternals.
class CTestDataManager : public QObject
{
    Q_OBJECT

public:
    explicit CTestDataManager(QObject *parent = nullptr);
    ~CTestDataManager() override;

    // Null when the position is outside 0 to size - 1.
    virtual CTestData *at(int index) const;
    virtual CTestData *find(int id) const;
    virtual int indexOf(QString name) const;
    virtual int indexOf(int id) const;
    // -1 when the position is outside the list.
    virtual int idAt(int index) const;
    virtual int add();
    virtual int add(QString name);
    // The position runs from 0 to size; -1 and nothing added outside it.
    virtual int insert(int index, const QString &name);
    virtual void removeAt(int index);
    virtual void remove(int id);
    // Without force, refuses names of fewer than 1 or more than 100
    // characters and any name an item already carries (its own included).
    virtual bool rename(int id, const QString &name, bool force);
    virtual void clear();
    virtual void changeDescription(int id, QString description);
    virtual void setCreatedBy(int id, QString createdBy);
    virtual void setCreatedOn(int id, QDateTime createdOn);
    virtual QString defaultName() const;
    virtual CTestData *createData();

    int size() const;
    QStringList currentNames() const;
    QList<int> ids() const;
    // Places an item made elsewhere under the next id, without name check
    // and without a signal (the caller emits dataAdded). The manager owns
    // the item afterwards; a position outside 0 to size, or a null item,
    // gives -1 and leaves the item with the caller.
    int insertData(int index, CTestData *data);
    QString nextAvailableName(const QString &name) const;
    // The manager owns the new strategy and deletes the previous one.
    void setNameGenerator(NamingStrategy *strategy);

    DocumentUndoStack *undoStack() const;
    void setUndoStack(DocumentUndoStack *undoStack);
    QAuditTrail *auditTrail() const;
    void setAuditTrail(QAuditTrail *auditTrail);
    // Supplies the created-by user of items made by add(QString).
    QSharedPointer<SecurityPolicy> securityPolicy() const;
    void setSecurityPolicy(QSharedPointer<SecurityPolicy> policy);

    // Takes ownership: pushes on the undo stack, or without one runs the
    // command once and deletes it. Refuses, as CTest::doCommand does, an
    // invalid Fallible command and a push while the stack undoes or redoes.
    // True when the command ran.
    bool doCommand(QUndoCommand *command);

signals:
    void dataAdded(int index);
    void aboutToRemoveData(int index);
    void dataRemoved();
    void nameChanged(int index);
    void descriptionChanged(int index);
    void dataChanged(int index);

protected:
    // Before an undo snapshot replaces the items, or an item made elsewhere
    // joins them.
    virtual void itemsAboutToChange() {}

private:
    friend class CTestDataManagerInternals;

    int takeNextId();
    // The names of the items, counted, for unique names without a pass
    // over the items; built on first use. Item names change only through
    // the manager.
    const QHash<QString, int> &nameCounts() const;
    void nameAdded(const QString &name);
    void nameRemoved(const QString &name);
    void forgetNames();
    QString uniqueName(const QString &name) const;

    QAtomicInt m_nextId;
    QList<int> m_ids;
    QList<CTestData *> m_items;
    NamingStrategy *m_namingStrategy;
    mutable QHash<QString, int> m_nameCounts;
    mutable bool m_namesCounted = false;
    mutable QHash<QString, int> m_nameHints;
    // Where the last id looked up sat: a file's well records ask for the
    // same plate hundreds of times in a row, and a scan per call grows
    // with the number of plates.
    mutable QAtomicInt m_lastIndex;
    DocumentUndoStack *m_undoStack = nullptr;
    QAuditTrail *m_auditTrail = nullptr;
    QSharedPointer<SecurityPolicy> m_securityPolicy;
};
