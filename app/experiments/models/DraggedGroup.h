#pragma once

class QMimeData;
class QString;

// The group name a drag from the plate list carries, decoded strictly: false
// for data without the group format, a payload that is not UTF-8, or an empty
// name. Drags can come from another program, so nothing is guessed.
bool draggedGroupName(const QMimeData *data, QString *name);
