#pragma once

#include "CWellData.h"

#include <QColor>

class QModelIndex;
class QPainter;
class QRectF;

// What the two well painters of the plate map share.
namespace WellPainting {

// The cell's well record; false when the cell holds none.
bool wellOf(const QModelIndex &index, CWellData *well);
// The colour of wells not to be run and of outlines.
QColor grey();
// The replicate number, centred in the well's square; nothing for none.
void drawReplicateNumber(QPainter *painter, const CWellData &well, const QRectF &square);

} // namespace WellPainting
