/*
 * Wraps QUndoStack so that undo, redo and index jumps raise a counter for as long as they run, and
 * gives all edits one static entry point that checks that counter. pushCommand refuses null
 * commands, Fallible commands that report themselves invalid, and anything pushed while the stack
 * is running. Undo and redo actions made here are rewired to the counting slots.
 */
#include "DocumentUndoStack.h"

#include "Fallible.h"

#include <QAction>
#include <QDebug>
#include <QUndoCommand>

namespace {

// Counts the stack as running for the lifetime of the guard.
class RunningGuard
{
public:
    // A counter rather than a flag, so nested guarded runs keep isRunning() true until the
    // outermost one returns; the destructor lowers it again on every way out of the scope.
    explicit RunningGuard(int &running)
        : m_running(running)
    {
        ++m_running;
    }
    ~RunningGuard() { --m_running; }

    RunningGuard(const RunningGuard &) = delete;
    RunningGuard &operator=(const RunningGuard &) = delete;

private:
    int &m_running;
};

} // namespace

DocumentUndoStack::DocumentUndoStack(QObject *parent)
    : QUndoStack(parent)
{
}

DocumentUndoStack::~DocumentUndoStack() = default;

bool DocumentUndoStack::isRunning() const
{
    return m_running > 0;
}

QAction *DocumentUndoStack::createUndoAction(QObject *parent, const QString &prefix)
{
    QAction *action = QUndoStack::createUndoAction(parent, prefix);
    // QUndoStack's own undo slot is not virtual, so the action's connection to it is swapped for
    // the counting slot; without this, triggering the action would skip the counter.
    disconnect(action, &QAction::triggered, this, &QUndoStack::undo);
    connect(action, &QAction::triggered, this, &DocumentUndoStack::undo);
    return action;
}

QAction *DocumentUndoStack::createRedoAction(QObject *parent, const QString &prefix)
{
    QAction *action = QUndoStack::createRedoAction(parent, prefix);
    disconnect(action, &QAction::triggered, this, &QUndoStack::redo);
    connect(action, &QAction::triggered, this, &DocumentUndoStack::redo);
    return action;
}

void DocumentUndoStack::undo()
{
    // The guard is built before the base call, so every command undone in that call sees the stack
    // as running.
    const RunningGuard guard(m_running);
    QUndoStack::undo();
}

void DocumentUndoStack::redo()
{
    const RunningGuard guard(m_running);
    QUndoStack::redo();
}

void DocumentUndoStack::setIndex(int index)
{
    const RunningGuard guard(m_running);
    QUndoStack::setIndex(index);
}

bool DocumentUndoStack::pushCommand(DocumentUndoStack *stack, QUndoCommand *command)
{
    if (!command)
        return false;
    // Validity is checked before the running test, so an invalid command is deleted without a
    // warning even while the stack runs.
    if (const auto *fallible = dynamic_cast<const Fallible *>(command); fallible && !fallible->isValid()) {
        delete command;
        return false;
    }
    if (stack && stack->isRunning()) {
        qWarning().noquote() << QStringLiteral("Refused the edit \"%1\": it arrived while the undo stack was "
                                               "undoing or redoing")
                                    .arg(command->text());
        delete command;
        return false;
    }
    // QUndoStack::push runs the command's redo and takes ownership of it, possibly merging and
    // deleting it, so the caller must not touch command after this returns true.
    if (stack) {
        stack->push(command);
    } else {
        // Without a stack the edit runs once and cannot be undone.
        command->redo();
        delete command;
    }
    return true;
}
