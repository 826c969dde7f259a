#pragma once

#include "fitwell_export.h"

#include <cstdint>

// Weighted least-squares C2 cubic splines with given break points, their
// Hermite form and the error-report package they share. The routines keep
// the calling conventions of the numerical library they come from: arrays of
// doubles, 64-bit integers, indices counted from 1 in arguments and reports.
// They keep process-wide state (severity, knot table, search start), so one
// fit or evaluation runs at a time.

extern "C" {

// Severity offset and severity of the last report.
struct M77Err
{
    std::int64_t idelta;
    std::int64_t ialpha;
};
FITWELL_EXPORT extern M77Err m77err;

// Fits the spline to (X, Y) weighted by SD; returns the value and first
// derivative at each break point, the residual scale SIGFAC and IERR.
// W is a work array of NW rows and 5 columns, stored column by column.
FITWELL_EXPORT void dc2fit(const double x[], const double y[], const double sd[], std::int64_t nxy,
                           const double b[], std::int64_t nb, double w[], std::int64_t nw,
                           double ybkpt[], double ypbkpt[], double *sigfac, std::int64_t *ierr);

// The 4 cubic B-splines (or their derivative of order ideriv) that are
// non-zero on interval left, at x. A non-zero *newTable rebuilds the knot
// table for that interval and is cleared.
FITWELL_EXPORT void dc2bas(double x, std::int64_t ideriv, std::int64_t left, std::int64_t *newTable,
                           const double b[], std::int64_t nb, double bas[]);

// Spline coefficients (NB + 2 of them) to values and first derivatives at
// the break points.
FITWELL_EXPORT void dtrc2c(const double b[], std::int64_t nb, const double coef[],
                           double ybkpt[], double ypbkpt[]);

// Sequential banded accumulation: adds MT rows with first non-zero column JT.
FITWELL_EXPORT void dbacc(double g[], std::int64_t ldg, std::int64_t nb, std::int64_t *ir,
                          std::int64_t mt, std::int64_t jt, std::int64_t *jtprev, std::int64_t *ierr2);

// Solution of the accumulated banded problem (MODE 1, 2 or 3).
FITWELL_EXPORT void dbsol(std::int64_t mode, double g[], std::int64_t ldg, std::int64_t nb,
                          std::int64_t ir, std::int64_t jtprev, double x[], std::int64_t n,
                          double *rnorm, std::int64_t *ierr3);

// Householder transformation: construct and apply (mode 1) or apply (mode 2).
FITWELL_EXPORT void dhtcc(std::int64_t mode, std::int64_t lpivot, std::int64_t l1, std::int64_t m,
                          double u[], double *uparam, double c[], std::int64_t icv, std::int64_t ncv);

// Euclidean norm without overflow or harmful underflow.
FITWELL_EXPORT double dnrm2(std::int64_t n, const double x[], std::int64_t incx);

// Cubic Hermite interpolation (nder 0) or its derivative of order nder.
FITWELL_EXPORT double dhint(double x, std::int64_t nder, std::int64_t n, const double xi[],
                            const double fi[], const double di[]);

FITWELL_EXPORT void ermsg(const char *subnam, std::int64_t indic, std::int64_t level, const char *msg,
                          char flag);
FITWELL_EXPORT void ermset(std::int64_t idel);
FITWELL_EXPORT void erfin(void);
FITWELL_EXPORT void ierm1(const char *subnam, std::int64_t indic, std::int64_t level, const char *msg,
                          const char *label, std::int64_t value, char flag);
FITWELL_EXPORT void ierv1(const char *label, std::int64_t value, char flag);
FITWELL_EXPORT void derm1(const char *subnam, std::int64_t indic, std::int64_t level, const char *msg,
                          const char *label, double value, char flag);
FITWELL_EXPORT void derv1(const char *label, double value, char flag);

} // extern "C"

FITWELL_EXPORT void dc2fit_CPPWrapper(const double x[], const double y[], const double sd[],
                                      std::int64_t nxy, const double b[], std::int64_t nb, double w[],
                                      std::int64_t nw, double ybkpt[], double ypbkpt[], double *sigfac,
                                      std::int64_t *ierr);
FITWELL_EXPORT double dhint_CPPWrapper(double x, std::int64_t nder, std::int64_t n, const double xi[],
                                       const double fi[], const double di[]);
