#!/usr/bin/env python3
"""Reference fits for tst_curvemodels, run by hand with a python3 that has
numpy and scipy (Debian: python3-numpy, python3-scipy):

    python3 tests/curvemodels/make_reference_fits.py > tests/data/curvemodels/reference_fits.json

Synthetic standards (fixed seed) from known four- and five-parameter logistic
curves with multiplicative noise, fitted with scipy.optimize.least_squares on
the library's weighted objective and parameterisation:

    f(x) = A + (D - A) / (1 + (C / (x + 1e-10))^B)^E,  A = lowestBottom + 10^p0,
    lowestBottom = 0.6 * smallest response,
    objective = sum_i (f(x_i) - y_i)^2 / (basis_i + 1e-10)^2,
    basis_i = mean response of the replicate level of i when y_i < 0.3, else y_i.

A grid of starts is tried; the best optimum is written together with the inverse
of the fitted curve at every standard response.
"""

import json
import sys

import numpy as np
from scipy.optimize import least_squares

DATASETS = [
    # name, parameters (A, B, C, D, E), highest concentration, dilution, levels, replicates, CV, seed
    ("bead_4pl", dict(A=30.0, B=1.2, C=300.0, D=25000.0, E=1.0), 10000.0, 3.0, 8, 3, 0.05, 11),
    ("elisa_4pl", dict(A=0.06, B=1.4, C=40.0, D=3.1, E=1.0), 1000.0, 3.0, 8, 2, 0.04, 23),
    ("bead_5pl_asymmetric", dict(A=50.0, B=1.1, C=600.0, D=28000.0, E=0.45), 20000.0, 3.0, 8, 3, 0.04, 50),
    # Its optimum lies at the lowest allowed bottom (p0 towards minus infinity).
    ("bead_5pl_bottom_bound", dict(A=20.0, B=0.9, C=800.0, D=30000.0, E=0.4), 20000.0, 3.0, 8, 3, 0.05, 37),
    ("elisa_5pl", dict(A=0.05, B=1.5, C=50.0, D=3.2, E=2.0), 1000.0, 3.0, 8, 2, 0.04, 41),
]


def curve(x, a, b, c, d, e):
    return a + (d - a) / np.power(np.power(c / (x + 1e-10), b) + 1.0, e)


def inverse(y, a, b, c, d, e):
    if y <= a:
        return 1e-5
    if y >= d:
        return 1e7
    return c * np.power(np.power((d - a) / (y - a + 1e-10), 1.0 / e) - 1.0, -1.0 / b) - 1e-10


def make_standards(p, highest, dilution, levels, reps, cv, seed):
    rng = np.random.default_rng(seed)
    # Ascending: the blank (its zero concentration replaced by 0.001), then dilutions.
    concs = [0.001] + [highest / dilution ** k for k in range(levels - 2, -1, -1)]
    xs, ys = [], []
    for c in concs:
        for _ in range(reps):
            y = curve(c, p["A"], p["B"], p["C"], p["D"], p["E"]) * (1.0 + cv * rng.standard_normal())
            xs.append(c)
            ys.append(float(y))
    return np.array(xs), np.array(ys), [reps] * len(concs)


def weight_bases(y, counts):
    bases = np.empty_like(y)
    start = 0
    for n in counts:
        mean = y[start:start + n].mean()
        for i in range(start, start + n):
            bases[i] = mean if y[i] < 0.3 else y[i]
        start += n
    return bases


def fit(x, y, counts, five):
    lowest = 0.6 * y.min()
    w = 1.0 / (weight_bases(y, counts) + 1e-10)

    def unpack(p):
        a = lowest + 10.0 ** p[0]
        e = p[4] if five else 1.0
        return a, p[3], p[2], p[1], e

    def residuals(p):
        a, b, c, d, e = unpack(p)
        return (curve(x, a, b, c, d, e) - y) * w

    # The library fits rising curves (B, C, E > 0, D the top); the search is
    # kept to that orientation. A flipped five-parameter form can reach a
    # lower objective on some data, but that is a different model.
    y_bot = y.min()
    offset = np.log10(y_bot - lowest) if y_bot > 0.3 else np.log10(0.3)
    lower = [-np.inf, -np.inf, 1e-12, 1e-6] + ([1e-6] if five else [])
    upper = [np.inf] * len(lower)
    best = None
    for c in np.geomspace(x.max() / 1000.0, x.max(), 8):
        for b in (0.5, 1.0, 2.0):
            for e in ((0.2, 0.5, 1.0, 2.0, 5.0) if five else (1.0,)):
                start = [offset, y.max(), c, b] + ([e] if five else [])
                r = least_squares(residuals, start, bounds=(lower, upper), method="trf",
                                  xtol=1e-15, ftol=1e-15, gtol=1e-15, max_nfev=20000)
                value = float(np.sum(r.fun ** 2))
                if np.isfinite(value) and (best is None or value < best[0]):
                    best = (value, r.x)
    value, p = best
    return value, unpack(p)


def main():
    np.seterr(all="ignore")
    out = []
    for name, truth, highest, dilution, levels, reps, cv, seed in DATASETS:
        x, y, counts = make_standards(truth, highest, dilution, levels, reps, cv, seed)
        five = truth["E"] != 1.0
        value, (a, b, c, d, e) = fit(x, y, counts, five)
        out.append({
            "name": name,
            "type": 5 if five else 4,
            "concs": x.tolist(),
            "responses": y.tolist(),
            "counts": counts,
            "objective": value,
            "A": a, "B": b, "C": c, "D": d, "E": e,
            "backCalculated": [float(inverse(v, a, b, c, d, e)) for v in y],
        })
    json.dump({"generator": "make_reference_fits.py", "fits": out}, sys.stdout, indent=1)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
