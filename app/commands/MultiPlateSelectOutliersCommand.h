#pragma once

#include "CWellLocation.h"
#include "OutlierWell.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUndoCommand>

class CPlates;

// Excludes (or, with exclusion switched off, includes again) outlier wells
// on several plates at once: the exclusion child of the fitting commands,
// and the excluded-wells and raw-data views' own edit. Not audited.
//
// Each redo notes every listed well's mark and reason per analyte before it
// changes them, and undo gives exactly those back: a well that was excluded
// before, with its own reason, stays so.
class MultiPlateSelectOutliersCommand : public QUndoCommand
{
public:
    // The plates manager is not owned.
    MultiPlateSelectOutliersCommand(QMap<int, QList<OutlierWell>> marks, CPlates *plates,
                                    QUndoCommand *parent = nullptr);
    ~MultiPlateSelectOutliersCommand() override;

    void undo() override;
    void redo() override;

    bool shouldExclude() const;
    void setShouldExclude(bool shouldExclude);

private:
    struct PriorMark
    {
        CWellLocation location;
        int analyteId;
        bool outlier;
        QString reason;
    };

    // Keyed by plate id, walked in ascending order.
    QMap<int, QList<OutlierWell>> m_marks;
    QMap<int, QList<PriorMark>> m_priorMarks;
    CPlates *m_plates;
    bool m_shouldExclude = true;
};
