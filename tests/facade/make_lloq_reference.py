#!/usr/bin/python3
"""Independent LLOQ of the benchmark standards (bench/data/standards.json)
for the 4PL (type 4) and 5PL (type 5) fits, for tst_facade. Run by hand with
Debian's python3-numpy and python3-scipy; the output is committed:

    /usr/bin/python3 tests/facade/make_lloq_reference.py > tests/data/facade/lloq_standards.json

The standards are blended as the default configuration blends them (one
response list as DE and EP): ascending concentrations, the blank at
min(0.001, smallest positive / 100), responses unchanged. The optimum of the
weighted least-squares objective (1 / basis^2, the basis the response, its
level mean below 0.3) is found by SciPy from a grid of starts, under the
library's bound on the bottom, A = 0.6 * smallest response + 10^p0.

From that optimum the standards are back-calculated twice:
- "plain": the curve's inverse for every response (1e-5 at or below the
  bottom, 1e7 at or above the top);
- "topRegion": the library's rule for its standards. A response of the top
  standard or above 0.9 x the fitted top takes, of the curve's inverse and
  the straight line through the means of the three highest levels, the one
  whose recovery of the nominal concentration is nearer 100 % (the line on
  ties); below the bottom the line through the three lowest levels; else
  the inverse.
Per level the CV and recovery of the back-calculated concentrations follow,
then the top-down LLOQ search with the default limits (CV <= 20 %, recovery
80-120 %), the blank level excluded: from the top level down while levels
pass; none when the top level fails.
"""
import json
import os
import sys

import numpy as np
from scipy.optimize import least_squares, minimize

HERE = os.path.dirname(os.path.abspath(__file__))
STANDARDS = os.path.join(HERE, "..", "..", "bench", "data", "standards.json")
CV_LIMIT = 20.0
BIAS = 20.0
EPS23 = 2.0 ** -23


def blend(data):
    concs = np.array(data["concentrations"], dtype=float)
    resp = np.array(data["responses"], dtype=float)
    order = np.argsort(concs, kind="stable")
    x = concs[order]
    y = resp[order]
    positive = x[x > 0]
    first_nonblank = float(positive[0])
    x = np.where(x == 0, min(0.001, first_nonblank / 100), x)
    counts = list(reversed(data["replicates"]))
    return x, y, counts, first_nonblank


def levels(counts):
    start = 0
    for c in counts:
        yield start, c
        start += c


def bases_of(y, counts):
    means = np.empty_like(y)
    for s, c in levels(counts):
        means[s:s + c] = np.mean(y[s:s + c])
    return np.where(y < 0.3, means, y)


def curve(p, x, lowest):
    d, c, b = p[1], p[2], p[3]
    e = p[4] if len(p) > 4 else 1.0
    with np.errstate(all="ignore"):
        a = lowest + np.float64(10.0) ** p[0]
        return a + (d - a) / (1 + (c / (x + 1e-10)) ** b) ** e


def optimum(five, x, y, counts):
    lowest = 0.6 * float(np.min(y))
    sigma = bases_of(y, counts) + 1e-10

    def residuals(p):
        return (curve(p, x, lowest) - y) / sigma

    def objective(p):
        r = residuals(p)
        v = float(np.sum(r * r))
        return v if np.isfinite(v) else 1e300

    best = None
    top = float(np.max(y))
    for offset in (np.log10(0.4 * np.min(y)), 0.0, 1.0, -2.0):
        for c in (30.0, 100.0, 300.0, 1000.0, 3000.0):
            for b in (0.7, 1.0, 1.5):
                for e in ((0.5, 1.0, 2.0) if five else (1.0,)):
                    p0 = [offset, top, c, b] + ([e] if five else [])
                    try:
                        fit = least_squares(residuals, p0, method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15,
                                            max_nfev=20000)
                    except (ValueError, FloatingPointError):
                        continue
                    v = objective(fit.x)
                    if best is None or v < best[0]:
                        best = (v, fit.x)
    p = best[1]
    for _ in range(3):
        polish = minimize(objective, p, method="Nelder-Mead",
                          options={"xatol": 1e-12, "fatol": 1e-16, "maxiter": 40000, "maxfev": 40000})
        if polish.fun < objective(p):
            p = polish.x
    a = lowest + 10.0 ** p[0]
    params = {"A": a, "B": float(p[3]), "C": float(p[2]), "D": float(p[1]), "E": float(p[4]) if five else 1.0}
    return objective(p), params


def inverse(k, y):
    a, b, c, d, e = k["A"], k["B"], k["C"], k["D"], k["E"]
    if y <= a:
        return 1e-5
    if y >= d:
        return 1e7
    return c * (((d - a) / (y - a + 1e-10)) ** (1 / e) - 1) ** (-1 / b) - 1e-10


def ls_line(px, py):
    px = np.array(px)
    py = np.array(py)
    mx, my = px.mean(), py.mean()
    slope = float(np.sum((px - mx) * (py - my)) / (np.sum((px - mx) ** 2) + 1e-7))
    return my - slope * mx, slope


def overflow(x, y, counts, response):
    """The straight line through the three highest levels: (the level's
    concentration at its last entry, its mean response)."""
    spans = list(levels(counts))[-3:][::-1]
    intercept, slope = ls_line([x[s + c - 1] for s, c in spans], [np.mean(y[s:s + c]) for s, c in spans])
    value = (response - intercept) / (slope + (-1e-7 if slope < 0 else 1e-7))
    return min(max(value, 1e-5), 1e7)


def underflow(x, y, counts, response):
    spans = list(levels(counts))[:3]
    intercept, slope = ls_line([x[s] for s, c in spans], [np.mean(y[s:s + c]) for s, c in spans])
    value = (response - intercept) / slope if slope > EPS23 else 1e-5
    return 1e-5 if value < 1e-5 or value >= 1e7 else value


def back_calculate(k, x, y, counts, top_region):
    out = []
    top_std = x[-1]
    limit = 0.9 * k["D"]
    for ref, r in zip(x, y):
        if not top_region:
            out.append(inverse(k, r))
        elif abs(ref - top_std) < EPS23 or r > limit:
            curve_value = inverse(k, r) if r < k["D"] else 1e7
            line = overflow(x, y, counts, r)
            rr_le, rr_sc = (100 * line / ref, 100 * curve_value / ref) if ref > 0 else (100.0, 1000.0)
            out.append(curve_value if abs(rr_le - 100) > abs(rr_sc - 100) else line)
        elif r <= k["A"]:
            out.append(underflow(x, y, counts, r))
        elif r >= k["D"]:
            out.append(overflow(x, y, counts, r))
        else:
            out.append(inverse(k, r))
    return out


def statistics(x, counts, back):
    cvs, recoveries = [], []
    for s, c in levels(counts):
        values = np.array(back[s:s + c])
        mean = values.mean()
        sd = values.std(ddof=1) if c > 1 else 0.0
        cvs.append(float(sd * 100 / mean))
        recoveries.append(float(mean * 100 / (x[s] + 1e-10)))
    return cvs, recoveries


def lloq_top_down(x, counts, cvs, recoveries, first_nonblank):
    def passes(i):
        return cvs[i] <= CV_LIMIT and 100 - BIAS <= recoveries[i] <= 100 + BIAS

    first = 1 if x[0] < first_nonblank else 0
    last = len(counts) - 1
    if last < first:
        return -1.0
    i, j = last, len(x) - 1
    while True:
        if not passes(i):
            return -1.0
        if i == first or not passes(i - 1):
            return float(x[j])
        j -= counts[i]
        i -= 1


def main():
    with open(STANDARDS) as f:
        data = json.load(f)
    x, y, counts, first_nonblank = blend(data)
    fits = {}
    for sc_type, five in ((4, False), (5, True)):
        value, k = optimum(five, x, y, counts)
        entry = {"objective": value, "params": k}
        for rule in ("plain", "topRegion"):
            back = back_calculate(k, x, y, counts, rule == "topRegion")
            cvs, recoveries = statistics(x, counts, back)
            entry[rule] = {
                "backCalc": back,
                "cv": cvs,
                "recovery": recoveries,
                "lloq": lloq_top_down(x, counts, cvs, recoveries, first_nonblank),
            }
        fits[str(sc_type)] = entry
    out = {
        "generator": "tests/facade/make_lloq_reference.py",
        "standards": {
            "concentrations": data["concentrations"],
            "responses": data["responses"],
            "replicates": data["replicates"],
        },
        "limits": {"cv": CV_LIMIT, "recoveryBias": BIAS},
        "fits": fits,
    }
    json.dump(out, sys.stdout, indent=1)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
