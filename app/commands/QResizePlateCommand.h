#pragma once

#include "CPlateData.h"
#include "QPlateCommand.h"

#include <QString>

class QExperimentGroupRemovalListener;

// Changes a plate between 96 and 384 wells. Shrinking resets the outer wells
// and can empty groups, whose curves and sample groups the experiments then
// drop; undo puts the plate and those curves back.
class QResizePlateCommand : public QPlateCommand
{
public:
    QResizePlateCommand(int plateId, const CPlateData::PlateSize &newSize, CPlates *plates,
                        QUndoCommand *parent = nullptr);
    ~QResizePlateCommand() override;

    void undo() override;
    void redo() override;
    QVariant beforeValue() const override;
    QVariant afterValue() const override;

    // "384 Wells" for size 1, "96 Wells" for any other.
    static QString sizeToString(const CPlateData::PlateSize &size);

private:
    CPlateData::PlateSize m_newSize;
    CPlateData::PlateSize m_oldSize;
    // Null when the plates manager belongs to no test.
    QExperimentGroupRemovalListener *m_listener;
};
