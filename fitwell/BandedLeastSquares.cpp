/*
 * Computes a vector's Euclidean norm without overflow or underflow, applies Householder
 * reflections, and builds and solves a banded least-squares system with them. dbacc takes each
 * block of MT new rows, written at row IR of g, and folds it into the running upper triangle with
 * reflections from dhtcc. IR and JTPREV carry that state between calls, and a call with IR = 1
 * starts a new problem. dbsol then reads the same g, IR and JTPREV to substitute forward or back.
 * dnrm2 serves both the reflections and the residual norm, and errors go out through ierm1/ierv1
 * and the IERR arguments.
 */
#include "SplineRoutines.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Sequential banded least squares after Lawson and Hanson, "Solving Least
// Squares Problems", chapter 27. G is stored column by column with LDG rows
// and NB + 1 columns; rows before JTPREV hold their diagonal in column 1,
// rows from JTPREV on are not yet shifted.

namespace {

// Every field is a power of two, so scaling by ssml or sbig changes no significant bits: ssml
// lifts values below tsml, sbig lowers values above tbig.
struct NormScaling
{
    double tsml;
    double tbig;
    double ssml;
    double sbig;
};

// Blue's thresholds for the format in use: squares of values between tsml and
// tbig neither underflow nor overflow, and the scaled squares of the others
// stay in range too.
const NormScaling &normScaling()
{
    static const NormScaling s = [] {
        using L = std::numeric_limits<double>;
        const int minExp = L::min_exponent;
        const int maxExp = L::max_exponent;
        const int digits = L::digits;
        NormScaling n;
        // For double (min_exponent -1021, max_exponent 1024, digits 53): tsml = 2^-511, tbig =
        // 2^486, ssml = 2^537, sbig = 2^-538.
        n.tsml = std::ldexp(1.0, static_cast<int>(std::ceil((minExp - 1) * 0.5)));
        n.tbig = std::ldexp(1.0, static_cast<int>(std::floor((maxExp - digits + 1) * 0.5)));
        n.ssml = std::ldexp(1.0, -static_cast<int>(std::floor((minExp - digits) * 0.5)));
        n.sbig = std::ldexp(1.0, -static_cast<int>(std::ceil((maxExp + digits - 1) * 0.5)));
        return n;
    }();
    return s;
}

} // namespace

// Returns 0 for n <= 0 or a null x.
double dnrm2(std::int64_t n, const double x[], std::int64_t incx)
{
    if (n <= 0 || !x)
        return 0.0;
    const NormScaling &s = normScaling();
    double asml = 0.0;
    double amed = 0.0;
    double abig = 0.0;
    bool notBig = true;
    // With a negative stride the walk starts at the far end and ends at x[0]; n = 3, incx = -2
    // visits 4, 2, 0.
    std::int64_t ix = incx < 0 ? -(n - 1) * incx : 0;
    for (std::int64_t i = 0; i < n; ++i, ix += incx) {
        const double ax = std::fabs(x[ix]);
        if (ax > s.tbig) {
            abig += (ax * s.sbig) * (ax * s.sbig);
            notBig = false;
        } else if (ax < s.tsml) {
            // Once a big value is seen, small ones are too small to change the sum and are
            // dropped.
            if (notBig)
                asml += (ax * s.ssml) * (ax * s.ssml);
        } else {
            amed += ax * ax;
        }
    }
    double scl = 1.0;
    double sumsq = 0.0;
    if (abig > 0.0) {
        // Medium values only matter when they can still be seen beside big ones.
        if (amed > 0.0 || std::isnan(amed))
            abig += (amed * s.sbig) * s.sbig;
        scl = 1.0 / s.sbig;
        sumsq = abig;
    } else if (asml > 0.0) {
        // When medium and small values are both present, the result is sqrt(amed + asml/ssml^2),
        // formed as ymax*sqrt(1 + (ymin/ymax)^2) so that neither square overflows.
        if (amed > 0.0 || std::isnan(amed)) {
            const double smed = std::sqrt(amed);
            const double ssmall = std::sqrt(asml) / s.ssml;
            const double ymin = std::min(smed, ssmall);
            const double ymax = std::max(smed, ssmall);
            scl = 1.0;
            sumsq = ymax * ymax * (1.0 + (ymin / ymax) * (ymin / ymax));
        } else {
            scl = 1.0 / s.ssml;
            sumsq = asml;
        }
    } else {
        sumsq = amed;
    }
    return scl * std::sqrt(sumsq);
}

// Elements are addressed from 1 through U. Mode 1 builds the reflection and any other mode reuses
// the one stored in u and *uparam. Entries between lpivot and l1 are neither read nor changed.
// Invalid indices or null pointers return with nothing done.
void dhtcc(std::int64_t mode, std::int64_t lpivot, std::int64_t l1, std::int64_t m, double u[],
           double *uparam, double c[], std::int64_t icv, std::int64_t ncv)
{
    if (!(0 < lpivot && lpivot < l1 && l1 <= m) || !u || !uparam)
        return;
    double *const U = u - 1;
    if (mode == 1) {
        const double parts[2] = {U[lpivot], dnrm2(m - l1 + 1, &U[l1], 1)};
        const double norm = dnrm2(2, parts, 1);
        const double old = U[lpivot];
        // The pivot takes the sign opposite to the old value so old - pivot cannot cancel: old 3
        // with tail norm 4 gives norm 5, pivot -5 and *uparam 8.
        const double pivot = old > 0.0 ? -norm : norm;
        *uparam = old - pivot;
        U[lpivot] = pivot;
    }
    // A zero b means the vector was zero and the reflection is the identity.
    const double b = *uparam * U[lpivot];
    if (b == 0.0 || ncv <= 0 || !c)
        return;
    // Column j of c starts icv elements after column j - 1.
    for (std::int64_t j = 0; j < ncv; ++j) {
        double *const C = c + j * icv - 1;
        double s = C[lpivot] * *uparam;
        for (std::int64_t i = l1; i <= m; ++i)
            s += C[i] * U[i];
        if (s != 0.0) {
            s /= b;
            C[lpivot] += s * *uparam;
            for (std::int64_t i = l1; i <= m; ++i)
                C[i] += s * U[i];
        }
    }
}

void dbacc(double g[], std::int64_t ldg, std::int64_t nb, std::int64_t *ir, std::int64_t mt,
           std::int64_t jt, std::int64_t *jtprev, std::int64_t *ierr2)
{
    if (mt <= 0)
        return;
    auto G = [g, ldg](std::int64_t i, std::int64_t j) -> double & { return g[(i - 1) + (j - 1) * ldg]; };
    const std::int64_t nbp1 = nb + 1;

    // Unless IR = 1 starts a new problem, an error left over from an earlier call blocks
    // accumulation with code 5.
    if (*ir == 1) {
        *jtprev = 1;
        *ierr2 = 0;
    } else if (*ierr2 != 0) {
        const std::int64_t onEntry = *ierr2;
        *ierr2 = 5;
        ierm1("DBACC", 5, 0, "Value of IERR2 nonzero on entry", "IERR2 on entry", onEntry, '.');
        return;
    }
    // The new rows occupy IR..IR+MT-1 and must fit within LDG rows.
    if (mt > ldg - *ir + 1) {
        *ierr2 = 1;
        ierm1("DBACC", 1, 0, "MT must not exceed LDG - IR + 1", "MT", mt, ',');
        ierv1("LDG", ldg, ',');
        ierv1(" IR", *ir, '.');
        return;
    }
    if (jt < *jtprev) {
        *ierr2 = 2;
        ierm1("DBACC", 2, 0, "Require JT .ge. JTPREV", "JT", jt, ',');
        ierv1("JTPREV", *jtprev, '.');
        return;
    }
    if (jt > std::min(*jtprev + nb, *ir)) {
        *ierr2 = 3;
        ierm1("DBACC", 3, 0, "With JT .gt. min(JTPREV+NB,IR) problem will be singular.", "JT", jt, ',');
        ierv1("JTPREV", *jtprev, ',');
        ierv1("NB", nb, ',');
        ierv1("IR", *ir, '.');
        if (mt > ldg - jt + 1) {
            *ierr2 = 4;
            ierm1("DBACC", 4, 0, "MT must not exceed LDG - JT + 1", "MT", mt, ',');
            ierv1("LDG", ldg, ',');
            ierv1("JT", jt, '.');
            return;
        }
    }

    std::int64_t ip = *jtprev;
    if (jt != ip) {
        if (jt > *ir) {
            // The new rows start at row JT; the rows skipped hold nothing.
            for (std::int64_t i = 1; i <= mt; ++i) {
                for (std::int64_t j = 1; j <= nbp1; ++j)
                    G(jt + mt - i, j) = G(*ir + mt - i, j);
            }
            for (std::int64_t r = *ir; r < jt; ++r) {
                for (std::int64_t j = 1; j <= nbp1; ++j)
                    G(r, j) = 0.0;
            }
            *ir = jt;
        }
        // Rows of the previous triangle that now start left of JT move to
        // their diagonal; their right-hand sides stay in column NB + 1.
        const std::int64_t mu = std::min(nb - 1, *ir - ip - 1);
        for (std::int64_t l = 1; l <= mu; ++l) {
            const std::int64_t k = std::min(l, jt - ip);
            const std::int64_t row = ip + l;
            for (std::int64_t i = l + 1; i <= nb; ++i)
                G(row, i - k) = G(row, i);
            for (std::int64_t i = 1; i <= k; ++i)
                G(row, nbp1 - i) = 0.0;
        }
        ip = jt;
    }

    // mh counts the rows from IP to the block's end, and kh is the number of columns to eliminate,
    // right-hand side included. With NB = 3, IP = IR = 1 and MT = 6, mh = 6, kh = 4 and IR becomes
    // 5.
    const std::int64_t rowsEnd = *ir + mt;
    const std::int64_t mh = rowsEnd - ip;
    const std::int64_t kh = std::min(nbp1, mh);
    for (std::int64_t i = 1; i <= kh; ++i) {
        double rho = 0.0;
        const std::int64_t ncv = nbp1 - i;
        // Rows of the earlier triangle below row i are already zero in column i, so the reflection
        // starts at the first new row or at i + 1. The columns to its right, at stride LDG,
        // receive it.
        dhtcc(1, i, std::max(i + 1, *ir - ip + 1), mh, &G(ip, i), &rho, ncv > 0 ? &G(ip, i + 1) : nullptr,
              ldg, ncv);
    }
    *ir = ip + kh;
    *jtprev = ip;
    // The last row of a full triangle keeps only its residual; rows below it
    // held the transformations' vectors and are empty now.
    if (kh == nbp1) {
        for (std::int64_t j = 1; j <= nb; ++j)
            G(*ir - 1, j) = 0.0;
    }
    for (std::int64_t r = *ir; r < rowsEnd; ++r) {
        for (std::int64_t j = 1; j <= nbp1; ++j)
            G(r, j) = 0.0;
    }
}

// Mode 1 solves the triangle against the accumulated right-hand side and returns the residual
// norm. Mode 2 substitutes forward with the transpose and mode 3 substitutes back, both on the x
// given. Other modes leave x untouched.
void dbsol(std::int64_t mode, double g[], std::int64_t ldg, std::int64_t nb, std::int64_t ir,
           std::int64_t jtprev, double x[], std::int64_t n, double *rnorm, std::int64_t *ierr3)
{
    auto G = [g, ldg](std::int64_t i, std::int64_t j) -> double { return g[(i - 1) + (j - 1) * ldg]; };
    double *const X = x - 1;
    const std::int64_t nbp1 = nb + 1;
    // Rows from IR on hold no accumulated data: their diagonal counts as zero.
    const std::int64_t lastRow = std::min(ir - 1, ldg);
    // Rows from JTPREV on are not shifted, so their diagonal lies in column 1 + (i - JTPREV).
    // JTPREV = 5 and i = 7 give column 3, and a column past NB counts as zero.
    auto diagonal = [&](std::int64_t i) -> double {
        const std::int64_t l = std::max<std::int64_t>(0, i - jtprev);
        if (i > lastRow || l + 1 > nb)
            return 0.0;
        return G(i, l + 1);
    };
    auto singular = [&](std::int64_t i) {
        *ierr3 = i;
        ierm1("DBSOL", i, 0, "Singular matrix", "MODE", mode, ',');
        ierv1("Index of zero diag elt", i, '.');
    };

    *rnorm = 0.0;
    *ierr3 = 0;
    if (n <= 0 || nb <= 0)
        return;

    if (mode == 2) {
        for (std::int64_t j = 1; j <= n; ++j) {
            double s = 0.0;
            for (std::int64_t i = std::max<std::int64_t>(1, j - nb + 1); i <= j - 1; ++i) {
                const std::int64_t l = j - i + 1 + std::max<std::int64_t>(0, i - jtprev);
                if (i <= lastRow && l <= nb)
                    s += X[i] * G(i, l);
            }
            const double d = diagonal(j);
            if (d == 0.0) {
                singular(j);
                return;
            }
            X[j] = (X[j] - s) / d;
        }
        return;
    }
    if (mode == 1) {
        for (std::int64_t j = 1; j <= n; ++j)
            X[j] = j <= lastRow ? G(j, nbp1) : 0.0;
        if (n + 1 <= lastRow) {
            // The residual rows below the triangle, as one contiguous piece.
            *rnorm = dnrm2(lastRow - n, &g[n + (nbp1 - 1) * ldg], 1);
        }
    } else if (mode != 3) {
        return;
    }
    for (std::int64_t i = n; i >= 1; --i) {
        double s = 0.0;
        const std::int64_t l = std::max<std::int64_t>(0, i - jtprev);
        if (i != n && i <= lastRow) {
            // The sum reaches no further than the band, the stored columns of a shifted row, or
            // x's last element.
            const std::int64_t ie = std::min({n + 1 - i, nb, nb - l});
            for (std::int64_t j = 2; j <= ie; ++j)
                s += G(i, j + l) * X[i - 1 + j];
        }
        const double d = diagonal(i);
        if (d == 0.0) {
            singular(i);
            return;
        }
        X[i] = (X[i] - s) / d;
    }
}
