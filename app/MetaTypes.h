#pragma once

// Registers the program's value types by name with the meta-type system.
// Must run before the first settings object reads its file: a stored variant
// of an unregistered type loads as invalid.
void registerQuorinMetaTypes();
