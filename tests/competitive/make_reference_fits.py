#!/usr/bin/env python3
"""Reference fits for tst_competitive, run by hand with a python3 that has
numpy and scipy (Debian: python3-numpy, python3-scipy):

    python3 tests/competitive/make_reference_fits.py > tests/data/competitive/reference_fits.json

Synthetic competitive-assay standards (fixed seeds; the response falls as the
concentration rises) with multiplicative noise, fitted on the library's
objectives and parameterisation:

    f(x) = D + (A - D) / (1 + (x / C)^B)^E,  A = lowestBottom + 10^p0,
    lowestBottom = 0.6 * smallest response, E = 1 for types 16 and 18,
    types 16, 17: sum_i (f(x_i) - y_i)^2 / (basis_i + 1e-10)^2
                  (scipy.optimize.least_squares),
    types 18, 19: sum_i |f(x_i) - y_i| / (basis_i + 1e-10)
                  (scipy.optimize.minimize, Nelder-Mead then Powell),
    basis_i = y_i when y_i >= 0.3, else the mean (16, 17) or the median
              (18, 19) response of the replicate level of i.

Blanks (concentration 0) sit at 0.001, where the library puts them. Many
starts are tried; the best optimum is written with the inverse of the fitted
curve at every standard response, in the caller's order (null outside the
curve's range).
"""

import json
import sys

import numpy as np
from scipy.optimize import least_squares, minimize

STANDARDS = [
    # name, parameters (A, B, C, D, E), highest concentration, dilution, levels, replicates, CV, seed
    ("bead_4pl", dict(A=150.0, B=-1.3, C=60.0, D=22000.0, E=1.0), 30000.0, 3.0, 8, 3, 0.04, 7),
    ("elisa_4pl", dict(A=0.08, B=-1.1, C=25.0, D=2.4, E=1.0), 5000.0, 3.0, 8, 2, 0.04, 19),
    ("bead_5pl", dict(A=200.0, B=-1.0, C=80.0, D=25000.0, E=0.5), 50000.0, 3.0, 8, 3, 0.04, 29),
    ("elisa_5pl", dict(A=0.05, B=-1.6, C=30.0, D=2.8, E=2.0), 3000.0, 3.0, 8, 2, 0.03, 31),
]

# Each set of standards is fitted by the least-squares and the robust model.
FITS = [("bead_4pl", 16), ("bead_4pl", 18), ("elisa_4pl", 16), ("elisa_4pl", 18),
        ("bead_5pl", 17), ("bead_5pl", 19), ("elisa_5pl", 17), ("elisa_5pl", 19)]


def curve(x, a, b, c, d, e):
    return d + (a - d) / np.power(np.power(x / c, b) + 1.0, e)


def inverse(y, a, b, c, d, e):
    if y <= a or y >= d:
        return None
    return float(c * np.power(np.power((a - d) / (y - d + 1e-10), 1.0 / e) - 1.0, 1.0 / b))


def make_standards(p, highest, dilution, levels, reps, cv, seed):
    """Caller's order: highest concentration first, the blank last."""
    rng = np.random.default_rng(seed)
    concs = [highest / dilution ** k for k in range(levels)] + [0.0]
    xs, ys = [], []
    for c in concs:
        at = c if c > 0 else 0.001
        for _ in range(reps):
            xs.append(c)
            ys.append(float(curve(at, p["A"], p["B"], p["C"], p["D"], p["E"]) * (1.0 + cv * rng.standard_normal())))
    return xs, ys, [reps] * len(concs)


def ascending(xs, ys, counts):
    order = np.argsort(np.array(xs), kind="stable")
    x = np.array(xs)[order]
    y = np.array(ys)[order]
    smallest = min([c for c in xs if c > 0] + [100000.0])
    x[x == 0] = min(0.001, smallest / 100.0)
    return x, y, list(reversed(counts))


def weight_bases(y, counts, robust):
    bases = np.empty_like(y)
    start = 0
    for n in counts:
        group = y[start:start + n]
        level = np.median(group) if robust else group.mean()
        for i in range(start, start + n):
            bases[i] = y[i] if y[i] >= 0.3 else level
        start += n
    return bases


def fit(x, y, counts, scType):
    five = scType in (17, 19)
    robust = scType in (18, 19)
    lowest = 0.6 * y.min()
    w = 1.0 / (weight_bases(y, counts, robust) + 1e-10)

    def unpack(p):
        return lowest + 10.0 ** p[0], p[1], p[2], p[3], (p[4] if five else 1.0)

    def residuals(p):
        a, b, c, d, e = unpack(p)
        return (curve(x, a, b, c, d, e) - y) * w

    def lad(p):
        if p[2] <= 0 or (five and p[4] <= 0):
            return np.inf
        value = float(np.sum(np.abs(residuals(p))))
        return value if np.isfinite(value) else np.inf

    def polish(p):
        # Restarted Nelder-Mead, then Powell, on the absolute-deviation objective.
        p = np.array(p, dtype=float)
        for _ in range(4):
            r = minimize(lad, p, method="Nelder-Mead",
                         options=dict(xatol=1e-12, fatol=1e-14, maxiter=20000, maxfev=20000, adaptive=True))
            p = r.x
        r = minimize(lad, p, method="Powell", options=dict(xtol=1e-12, ftol=1e-15, maxiter=20000, maxfev=20000))
        return r.x if r.fun <= lad(p) else p

    y_bot = y.min()
    offset = np.log10(y_bot - lowest) if y_bot > 0.3 else np.log10(0.3)
    lower = [-np.inf, -np.inf, 1e-12, -np.inf] + ([1e-6] if five else [])
    upper = [np.inf] * len(lower)
    squares = []
    for c in np.geomspace(x.max() / 10000.0, x.max(), 9):
        for b in (-0.5, -1.0, -2.0):
            for e in ((0.3, 0.6, 1.0, 2.0, 4.0) if five else (1.0,)):
                for p0 in (offset, offset - 2.0):
                    start = [p0, b, c, y.max()] + ([e] if five else [])
                    r = least_squares(residuals, start, bounds=(lower, upper), method="trf",
                                      xtol=1e-15, ftol=1e-15, gtol=1e-15, max_nfev=20000)
                    value = float(np.sum(r.fun ** 2))
                    if np.isfinite(value):
                        squares.append((value, r.x))
    squares.sort(key=lambda item: item[0])
    if not robust:
        best = squares[0]
    else:
        # The distinct least-squares optima are good basins for the robust fit.
        best = None
        starts = [p for _, p in squares[:40:4]]
        for p in starts:
            p = polish(p)
            value = lad(p)
            if np.isfinite(value) and (best is None or value < best[0]):
                best = (value, p)
    value, p = best
    return value, unpack(p)


def main():
    np.seterr(all="ignore")
    standards = {name: make_standards(*rest) for name, *rest in STANDARDS}
    out = []
    for name, scType in FITS:
        xs, ys, counts = standards[name]
        x, y, asc_counts = ascending(xs, ys, counts)
        value, (a, b, c, d, e) = fit(x, y, asc_counts, scType)
        out.append({
            "name": name,
            "type": scType,
            "concs": xs,
            "responses": ys,
            "counts": counts,
            "objective": value,
            "A": float(a), "B": float(b), "C": float(c), "D": float(d), "E": float(e),
            "backCalculated": [inverse(v, a, b, c, d, e) for v in ys],
        })
    json.dump({"generator": "make_reference_fits.py", "fits": out}, sys.stdout, indent=1)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
