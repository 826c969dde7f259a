#pragma once

#include <QString>

namespace TestSupport {

// Compares two reals with a relative and an absolute tolerance; on failure
// the message names expected, actual and the difference.
bool fuzzyCompare(double actual, double expected, double relTol, double absTol, QString *message);

} // namespace TestSupport

// QVERIFY-style check that prints expected, actual and difference.
#define QUORIN_COMPARE_NUM(actual, expected, relTol, absTol) \
    do { \
        QString quorinMsg_; \
        if (!TestSupport::fuzzyCompare((actual), (expected), (relTol), (absTol), &quorinMsg_)) \
            QFAIL(qPrintable(quorinMsg_)); \
    } while (false)
