#pragma once

#include "CWellData.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>

// The clipboard form of wells copied from the plate map ("CopyWells"): one
// QVariantMap {"points", "wells"} written by a QDataStream at version 17,
// each point the well's offset from the copy's anchor cell, each well its
// user data, in selection order.
//
// The clipboard is outside input: the reader walks the stream itself and
// refuses, rather than reads, anything it cannot bound (payloads over
// MAX_PAYLOAD_BYTES, lists over MAX_WELLS entries, values of types it does
// not know how to skip).
namespace CopiedWells {

const QString MIME_FORMAT = QStringLiteral("CopyWells");
const qsizetype MAX_PAYLOAD_BYTES = 1024 * 1024;
// The wells of the largest plate.
const int MAX_WELLS = 384;

struct Entry {
    QPoint offset;
    CWellData well;
};

// Pairs each offset with the well of the same position.
QByteArray write(const QList<QPoint> &offsets, const QList<CWellData> &wells);

// The pairs of a payload: a point and a well of the same position, as far as
// the shorter list goes; a pair with an entry of another type, or a well of
// an unknown group type, is skipped; values a well cannot hold (a
// concentration that is not finite, a dilution factor that is not finite and
// above zero) are dropped from their well. Empty for a payload that is refused
// (too big, damaged, not a map, a list too long, a key other than the two).
// Registers the program's types first: the wells are read by their type name.
QList<Entry> read(const QByteArray &payload);

// Drops from each well the values of analytes not among the ids (those of
// the test the wells are pasted into); the rest of each well stays.
void keepAnalytes(QList<Entry> &entries, const QList<int> &analyteIds);

} // namespace CopiedWells
