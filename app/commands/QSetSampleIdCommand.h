#pragma once

#include "CWellLocation.h"
#include "QPlateCommand.h"

#include <QRegularExpression>
#include <QString>

// Sets one well's sample ID (and its replicate partners'). A pasted
// multi-line text becomes one line: each run of line breaks turns into one
// space.
class QSetSampleIdCommand : public QPlateCommand
{
public:
    // One or more line feeds or carriage returns.
    static const QRegularExpression NEWLINES;

    QSetSampleIdCommand(int plateId, const QString &sampleId, const CWellLocation &location, CPlates *plates,
                        QUndoCommand *parent = nullptr);
    ~QSetSampleIdCommand() override;

    void undo() override;
    void redo() override;
    // The text, one space and the well.
    QString description() const override;
    QVariant beforeValue() const override;
    QVariant afterValue() const override;

private:
    CWellLocation m_location;
    QString m_oldSampleId;
    QString m_newSampleId;
};
