/*
 * Returns the build number from QUORIN_BUILD_NUMBER, or "0" when the build defines none, and the
 * compiler's date.
 */
#include "BuildInfo.h"

#ifndef QUORIN_BUILD_NUMBER
#define QUORIN_BUILD_NUMBER "0"
#endif

namespace BuildInfo {

QString buildNumber()
{
    return QStringLiteral(QUORIN_BUILD_NUMBER);
}

QString buildDate()
{
    return QString::fromLatin1(__DATE__);
}

} // namespace BuildInfo
