#pragma once

#include <QString>

// The build number and date the About box shows, both fixed at build time.
namespace BuildInfo {
QString buildNumber();
// The compiler's "Mmm dd yyyy" date of the build.
QString buildDate();
} // namespace BuildInfo
