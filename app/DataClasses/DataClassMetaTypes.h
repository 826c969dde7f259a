#pragma once

// Registers the plate model's value types with Qt's meta-type system (and the
// location-to-text converter) so they travel in QVariant values, sort and
// display as text in views and stream through the well clipboard. Safe to
// call more than once; the work is done on the first call.
void registerDataClassMetaTypes();
