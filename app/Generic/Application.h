#pragma once

#include <QString>

// Constants of the program that are no part of QApplication.
class Application
{
public:
    // MIME format of a plate group or curve dragged from the group tree; the
    // payload is the group's name as UTF-8.
    static const QString MIME_DRAG_DROP_GROUP;
};
