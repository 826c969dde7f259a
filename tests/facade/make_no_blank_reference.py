#!/usr/bin/python3
"""Standards without a blank level and SciPy's weighted least-squares fits of
them, for tst_facade. Run by hand with Debian's python3-numpy and
python3-scipy; the output is committed:

    /usr/bin/python3 tests/facade/make_no_blank_reference.py > tests/data/facade/no_blank_standards.json

Each set is eight levels from 1000 down in 3-fold steps, in duplicate, no
blank, listed as the program passes them (highest concentration first). The
responses follow y = A + (D - A) / (1 + (C / x)^B) with bottom 30 + 5a, top
20000 + 300a, mid-point 80 + 20a and slope 0.9 + 0.05a:
- "analyte-1" .. "analyte-4": noise-free; their lowest level's response lies
  above bottom / 0.6, out of reach of the library's bound on the bottom;
- "analyte-7": noise-free, its lowest level within that reach;
- "noisy": the analyte-2 curve times 1 + 0.03 sin(1.7 i + 0.3), i the
  position in the list.

The objective is the library's: the sum of (f - y)^2 / (basis + 1e-10)^2,
the basis the response (its level mean below 0.3), over (A, D, C, B).
SciPy's least_squares minimises it from a grid of starts at tight
tolerances, twice:
- "fit": under the library's bound, A >= 0.6 x the smallest response;
- "free": with A >= 0 only, which gives back the generating curve of the
  noise-free sets (the bound, not the search, makes "fit" miss it).

"samples" are responses on the set's generating curve at the concentrations
the test plate's unknowns are generated at, 0.3 x 1.6^k for k = 0 .. 15,
"generated" those concentrations and "readBack" the concentrations the
bounded fit's curve gives them (its inverse, C ((D - A) / (y - A) - 1)^(-1/B)).
"""
import json
import math

import numpy as np
from scipy.optimize import least_squares

LEVELS = 8


def generating(a):
    return (30 + 5 * a, 20000 + 300 * a, 80 + 20 * a, 0.9 + 0.05 * a)


def curve(params, x):
    a, d, c, b = params
    return a + (d - a) / (1 + (c / (x + 1e-10)) ** b)


def standards(params, noisy):
    concs = []
    x = 1000.0
    for _ in range(LEVELS):
        concs += [x, x]
        x /= 3
    concs = np.array(concs)
    y = curve(params, concs)
    if noisy:
        y = y * (1 + 0.03 * np.sin(1.7 * np.arange(len(y)) + 0.3))
    return concs, y


def bases(y):
    means = np.repeat(y.reshape(-1, 2).mean(axis=1), 2)
    return np.where(y < 0.3, means, y)


def fit(concs, y, lowest):
    sigma = bases(y) + 1e-10

    def residuals(p):
        return (curve(p, concs) - y) / sigma

    best = None
    for a0 in (0.1, 0.5, 0.9):
        for c0 in (30.0, 100.0, 300.0):
            for b0 in (0.7, 1.0, 1.5):
                start = [max(a0 * y.min(), lowest * 1.001), y.max(), c0, b0]
                r = least_squares(residuals, start, bounds=([lowest, -np.inf, 1e-6, 1e-3], np.inf),
                                  x_scale="jac", xtol=1e-15, ftol=1e-15, gtol=1e-15, max_nfev=20000)
                value = float(np.sum(r.fun ** 2))
                if best is None or value < best[1]:
                    best = (r.x, value)
    return best


def inverse(params, y):
    a, d, c, b = params
    return c * ((d - a) / (y - a) - 1) ** (-1 / b)


def params_of(params, value=None):
    out = {"bottom": float(params[0]), "top": float(params[1]), "ec50": float(params[2]),
           "slope": float(params[3])}
    if value is not None:
        out["objective"] = value
    return out


def case(name, analyte, noisy):
    truth = generating(analyte)
    concs, y = standards(truth, noisy)
    held = 0.6 * float(y.min())
    params, value = fit(concs, y, held)
    free, free_value = fit(concs, y, 0.0)
    samples = [0.3 * 1.6 ** k for k in range(16)]
    responses = [float(curve(truth, x)) for x in samples]
    return {
        "name": name,
        "concentrations": [float(v) for v in concs],
        "responses": [float(v) for v in y],
        "replicates": [2] * LEVELS,
        "generating": params_of(truth),
        "heldBound": held,
        "fit": params_of(params, value),
        "free": params_of(free, free_value),
        "samples": responses,
        "generated": samples,
        "readBack": [float(inverse(params, r)) for r in responses],
    }


def main():
    cases = [case("analyte-%d" % a, a, False) for a in (1, 2, 3, 4, 7)]
    cases.append(case("noisy", 2, True))
    print(json.dumps({"generator": "tests/facade/make_no_blank_reference.py", "cases": cases}, indent=1))


if __name__ == "__main__":
    main()
