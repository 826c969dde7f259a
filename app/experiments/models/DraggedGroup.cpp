#include "DraggedGroup.h"

#include "Application.h"

#include <QMimeData>
#include <QStringDecoder>

bool draggedGroupName(const QMimeData *data, QString *name)
{
    if (!data || !data->hasFormat(Application::MIME_DRAG_DROP_GROUP))
        return false;
    // Stateless: a character cut off at the end is an error, not a part
    // kept back for more bytes that never come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(data->data(Application::MIME_DRAG_DROP_GROUP));
    if (decoder.hasError() || decoded.isEmpty())
        return false;
    *name = decoded;
    return true;
}
