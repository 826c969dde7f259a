#pragma once

#include <QUndoStack>

class QAction;
class QUndoCommand;

// The undo stack of a test document. While it runs an undo, a redo or a
// jump to another index it counts as running: a command pushed then (a slot
// reacting to a signal of the command being undone) would land in the
// middle of the stack's own bookkeeping, so the document's doors refuse it.
// Undo and redo actions made here run through the guarded slots.
class DocumentUndoStack : public QUndoStack
{
    Q_OBJECT

public:
    explicit DocumentUndoStack(QObject *parent = nullptr);
    ~DocumentUndoStack() override;

    bool isRunning() const;

    QAction *createUndoAction(QObject *parent, const QString &prefix = QString());
    QAction *createRedoAction(QObject *parent, const QString &prefix = QString());

    // The one door of the document's edits (CTest::doCommand and
    // CTestDataManager::doCommand). Takes ownership of command. Refuses,
    // deleting it, a null command, a Fallible command whose isValid() is
    // false and, with a warning in the log, any command that arrives while
    // stack is running. Without a stack the command runs once and is
    // deleted. True when the command ran.
    static bool pushCommand(DocumentUndoStack *stack, QUndoCommand *command);

public slots:
    void undo();
    void redo();
    void setIndex(int index);

private:
    int m_running = 0;
};
