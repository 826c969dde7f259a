/*
 * Defines the MIME format string used for dragged plate groups.
 */
#include "Application.h"

const QString Application::MIME_DRAG_DROP_GROUP = QStringLiteral("DragDropGroup");
