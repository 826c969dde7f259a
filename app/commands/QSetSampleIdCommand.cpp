/*
 * Sets one well's sample ID through the plates manager and restores the ID read at construction on
 * undo. The new ID is flattened to one line before it is stored, so redo, afterValue and the
 * manager all see the same text.
 */
#include "QSetSampleIdCommand.h"

#include "CPlateData.h"
#include "CPlates.h"

const QRegularExpression QSetSampleIdCommand::NEWLINES(QStringLiteral("[\\n\\r]+"));

QSetSampleIdCommand::QSetSampleIdCommand(int plateId, const QString &sampleId, const CWellLocation &location,
                                         CPlates *plates, QUndoCommand *parent)
    : QPlateCommand(plateId, plates, parent)
    , m_location(location)
    , m_newSampleId(QString(sampleId).replace(NEWLINES, QStringLiteral(" ")))
{
    setText(QStringLiteral("Change Sample ID"));
    // If the plate is missing, the old ID stays empty and undo sets an empty ID.
    if (const CPlateData *plate = plates->find(plateId))
        m_oldSampleId = plate->wellAt(location).sampleID();
}

QSetSampleIdCommand::~QSetSampleIdCommand() = default;

void QSetSampleIdCommand::redo()
{
    QPlateCommand::redo();
    plateManager()->setSampleId(plateId(), m_location, m_newSampleId);
}

void QSetSampleIdCommand::undo()
{
    QPlateCommand::undo();
    plateManager()->setSampleId(plateId(), m_location, m_oldSampleId);
}

QString QSetSampleIdCommand::description() const
{
    return text() + QLatin1Char(' ') + m_location.toString(CWellLocation::WholePlate);
}

QVariant QSetSampleIdCommand::beforeValue() const
{
    return QVariant(m_oldSampleId);
}

QVariant QSetSampleIdCommand::afterValue() const
{
    return QVariant(m_newSampleId);
}
