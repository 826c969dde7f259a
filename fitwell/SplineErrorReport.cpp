/*
 * Prints numbered error reports for the spline routines between dollar-sign lines, filtered by the
 * severity kept in m77err. ermsg opens a report and stores its severity, and ierv1 and derv1 add
 * labelled values. A call passing flag '.' closes the report through erfin, while ',' leaves it
 * open. ierm1 and derm1 chain a message with one value, and ermset moves the offset that later
 * levels are added to.
 */
#include "SplineRoutines.h"

#include <cstdio>

M77Err m77err = {0, 0};

namespace {

const char *const kDollarLine =
    "$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$";

bool reportShown()
{
    return m77err.ialpha >= -1;
}

void endOrContinue(char flag)
{
    if (flag == '.')
        erfin();
}

} // namespace

void ermsg(const char *subnam, std::int64_t indic, std::int64_t level, const char *msg, char flag)
{
    // Levels of -1001 and below only move the severity offset.
    if (level <= -1001) {
        // Example: ermset(-2) passes level -10002, so idelta becomes -2; a later level-0 report
        // then gets severity -2, below -1, and stays silent.
        m77err.idelta = level + 10000;
        return;
    }
    m77err.ialpha = level + m77err.idelta;
    if (reportShown()) {
        std::printf(" \n %s\n SUBPROGRAM %s REPORTS ERROR NO. %4lld\n%s \n", kDollarLine, subnam,
                    static_cast<long long>(indic), msg);
        std::fflush(stdout);
    }
    endOrContinue(flag);
}

void ermset(std::int64_t idel)
{
    // Same rule as ermsg's level: values from 9000 on give an empty report.
    ermsg(" ", 0, idel - 10000, " ", ',');
}

void erfin(void)
{
    if (reportShown()) {
        std::printf(" %s\n \n", kDollarLine);
        std::fflush(stdout);
    }
}

void ierv1(const char *label, std::int64_t value, char flag)
{
    if (reportShown()) {
        std::printf("   %s = %5lld\n", label, static_cast<long long>(value));
        std::fflush(stdout);
    }
    endOrContinue(flag);
}

void derv1(const char *label, double value, char flag)
{
    if (reportShown()) {
        std::printf("  %s  = %g \n", label, value);
        std::fflush(stdout);
    }
    endOrContinue(flag);
}

void ierm1(const char *subnam, std::int64_t indic, std::int64_t level, const char *msg, const char *label,
           std::int64_t value, char flag)
{
    // The ',' keeps the report open so the value line follows before flag decides the end.
    ermsg(subnam, indic, level, msg, ',');
    ierv1(label, value, flag);
}

void derm1(const char *subnam, std::int64_t indic, std::int64_t level, const char *msg, const char *label,
           double value, char flag)
{
    ermsg(subnam, indic, level, msg, ',');
    derv1(label, value, flag);
}
