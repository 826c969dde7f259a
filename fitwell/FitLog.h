#pragma once

#include "AlgLogger.h"

#include <QString>

// Shared by the model sources: levels of the algorithm log and the number
// format of its lines. Messages are built only when a log exists.
namespace FitLog {

enum Level : int {
    Debug = 0,
    Warning = 1,
    Critical = 2,
    Fatal = 3,
    Info = 4
};

inline QString num(double value)
{
    return QString::number(value, 'g', 6);
}

inline QString num(int value)
{
    return QString::number(value);
}

inline QString num(qint64 value)
{
    return QString::number(value);
}

inline AlgLogger *logger()
{
    return AlgLogger::GetAlgLogger();
}

} // namespace FitLog
