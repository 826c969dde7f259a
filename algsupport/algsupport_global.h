#pragma once

#include <QtCore/qglobal.h>

// Both libraries export their own copy of the algorithm support symbols.
#define ALGSUPPORT_EXPORT Q_DECL_EXPORT
