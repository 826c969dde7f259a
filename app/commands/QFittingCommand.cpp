/*
 * Holds the standard, the given fit map, the analyte id and a weak reference to the test for the
 * fitting commands. The first redo with a live test calls the subclass's buildChildren once. After
 * that, each redo and undo go through the audited base, which runs the children.
 */
#include "QFittingCommand.h"

#include "CTest.h"

QFittingCommand::QFittingCommand(int experimentId, QSharedPointer<CTest> test, const QString &standardName,
                                 const CCurveFitMap &fit, int analyteId, const QString &text, QUndoCommand *parent)
    : QExperimentCommand(experimentId, test->experimentList(), parent)
    , m_test(test)
    , m_standardName(standardName)
    , m_fit(fit)
    , m_analyteId(analyteId)
{
    setText(text);
}

QFittingCommand::~QFittingCommand() = default;

void QFittingCommand::redo()
{
    const QSharedPointer<CTest> test = m_test.toStrongRef();
    // With the test gone, no children run and no audit record is written.
    if (!test)
        return;
    if (!m_childrenBuilt) {
        // The flag is set before the call, so the library is asked at most once and later redos
        // replay the same children.
        m_childrenBuilt = true;
        buildChildren(*test);
    }
    // Children first, then the record, whose after-value may name what
    // they changed.
    QExperimentCommand::redo();
}

void QFittingCommand::undo()
{
    const QSharedPointer<CTest> test = m_test.toStrongRef();
    if (!test)
        return;
    // The base undo reverses the children and takes back this command's audit record.
    QExperimentCommand::undo();
}

QVariant QFittingCommand::beforeValue() const
{
    return QVariant(m_standardName);
}

QString QFittingCommand::standardName() const
{
    return m_standardName;
}

CCurveFitMap QFittingCommand::givenFit() const
{
    return m_fit;
}

int QFittingCommand::analyteId() const
{
    return m_analyteId;
}
