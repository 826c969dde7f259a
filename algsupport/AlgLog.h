#pragma once

#include "AlgLogger.h"
#include "algsupport_global.h"

#include <QString>

#include <utility>

// The one way both libraries write to their algorithm log: a level and a
// builder that makes the text. The builder runs only when the log is open,
// so a closed log costs one pointer test per message and nothing is
// formatted.
namespace AlgLog {

// The log's levels, in the order of Qt's message types.
enum Level : int {
    Debug = 0,
    Warning = 1,
    Critical = 2,
    Fatal = 3, // only written: nothing stops
    Info = 4
};

inline bool isOpen()
{
    return AlgLogger::GetAlgLogger() != nullptr;
}

// Counts a text built for the log (see formattedTexts()).
ALGSUPPORT_EXPORT void noteFormatted();

// How many message texts and numbers this thread has formatted for the log:
// lets a test prove that a closed log formats nothing.
ALGSUPPORT_EXPORT quint64 formattedTexts();

template<typename Build>
void logWith(Level level, Build &&build)
{
    if (AlgLogger *log = AlgLogger::GetAlgLogger()) {
        noteFormatted();
        log->LogMessage(QString(std::forward<Build>(build)()), level);
    }
}

// Numbers in log texts: doubles in the shortest "g" form with six
// significant digits, integers in full.
ALGSUPPORT_EXPORT QString num(double value);
ALGSUPPORT_EXPORT QString num(int value);
ALGSUPPORT_EXPORT QString num(qint64 value);

} // namespace AlgLog
