#pragma once

// Registers the value types of the generic views and display rules with Qt's
// meta-type system so they travel in QVariant values (a cell's FormatRule).
// Safe to call more than once.
void registerGenericMetaTypes();
