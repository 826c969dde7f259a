#pragma once

#include <QtCore/qglobal.h>

// Both libraries export their own copy of the algorithm support symbols; each
// binds to its own copy at load time (-Bsymbolic), so each keeps its own
// configuration and log singletons.
#define ALGSUPPORT_EXPORT Q_DECL_EXPORT
