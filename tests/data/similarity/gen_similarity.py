#!/usr/bin/python3
"""Reference results for the curve-similarity test, computed independently.

Run by hand with Debian's python3 (python3-numpy, python3-scipy); the build
never runs it. Writes similarity_cases.json and similarity_coverage.json
beside it:

- "edqm": the published parallel-line example (Ph. Eur. 5.3, Example 8,
  hepatitis A immunoglobulin ELISA; x = ln dose, y = sqrt(response)), with the
  slope-difference half-width (checked here against the slope standard errors
  of scipy.stats.linregress) and the estimator variances of each line (from
  scipy.stats.linregress, not from the library's formulas).
- "cases": noisy standard pairs as a fitted model caches them (ascending
  concentration, one replicate count per group), with the decision, potency
  and limits recomputed here from the test's definition (see similarity()).
- "margins": noisy power-law pairs for the equivalence margins.
- "realistic": pairs from four- and five-parameter logistic curves whose
  parameters were fitted here to real standard series (a public xPONENT
  export in tests/data/xponent, and an OD ELISA series), the test curve being
  the reference shifted by a known factor k in concentration.
- "selfComparison": real standard series compared with themselves.
- "relabelled": the same real series (without the blank) against themselves
  with every concentration divided by k: exactly parallel lines.
- "scaledCopies": noisy pairs whose test responses are the reference's times
  a constant, with the straight-line intercept ratio exp((a_t - a_r) / b_r).
- "background": two background-only series without any dose response.
- similarity_coverage.json: the expected outcome of every draw of a seeded
  series of noisy power-law pairs; the draws themselves come from a small
  generator that the test program repeats (see Draws).

similarity() follows the definition of the test: two separate log-log lines
on groups 2..n-1, the window search, a slope-difference interval centred on
|b_r - b_t| with half-width 2 sqrt(s_r^2/Sxx_r + s_t^2/Sxx_t), equivalence
margins from the coefficient, the potency from the pivot
theta1 = (mean y_t - mean y_r) - b_r (mean x_t - mean x_r) at the test
segment's means, and Fieller limits of theta1 / b_r with df = n_r + n_t - 4.
Limits are given twice: with SciPy's Student-t quantile, and with the
quantile of Hill's Algorithm 396 (CACM 1970), which is what the library
computes (implemented here from the published algorithm).
"""
import csv
import json
import math
import os

import numpy as np
from scipy import special, stats
from scipy.optimize import least_squares

FLOAT_EPS = 2.0 ** -23
SLOPE_TIE_RELATIVE = 1e-9
SLOPE_TIE_FLOOR = 1e-12
HERE = os.path.dirname(os.path.abspath(__file__))


def ls_line(x, y):
    """Least-squares line as the library defines it (slope damped by 1e-7)."""
    x = np.asarray(x, dtype=float)
    y = np.asarray(y, dtype=float)
    mx, my = x.mean(), y.mean()
    sxx = np.sum((x - mx) ** 2)
    b = np.sum((x - mx) * (y - my)) / (sxx + 1e-7)
    return my - b * mx, b


def hill_t_quantile(p, df):
    """Student-t p-quantile by Hill's Algorithm 396, refined in the tail
    branch by six Newton-Halley steps on SciPy's distribution function."""
    big_p = 2 * min(p, 1 - p)
    a = 1 / (df - 0.5)
    b = 48 / a ** 2
    c = ((20700 * a / b - 98) * a - 16) * a + 96.36
    d = ((94.5 / (b + c) - 3) / b + 1) * math.sqrt(a * math.pi / 2) * df
    y = (d * big_p) ** (2 / df)
    if y > 0.05 + a:
        x = math.sqrt(2) * special.erfinv(big_p - 1)
        y = x * x
        if df < 5:
            c += 0.3 * (df - 4.5) * (x + 0.6)
        c = (((0.05 * d * x - 5) * x - 7) * x - 2) * x + b + c
        y = (((((0.4 * y + 6.3) * y + 36) * y + 94.5) / c - y - 3) / b + 1) * x
        y = a * y * y
        y = math.expm1(y) if y > 0.1 else ((y + 4) * y + 12) * y * y / 24 + y
        t = math.sqrt(df * y)
    else:
        y = ((1 / (3 * ((df + 6) / (df * y) - 0.089 * d - 0.822) * (df + 2)) + 0.5 / (df + 4)) * y - 1) \
            * (df + 1) / (df + 2) + 1 / y
        t = math.sqrt(df * y)
        q = big_p / 2
        for _ in range(6):
            delta = (stats.t.sf(t, df) - q) / stats.t.pdf(t, df)
            t = t + delta * (1 + delta * t * (df + 1) / (2 * (t * t + df)))
    return -t if p < 0.5 else t


def groups_of(counts, xs, ys):
    """Split well lists into per-group lists by the replicate counts."""
    out, i = [], 0
    for c in counts:
        out.append((xs[i:i + c], ys[i:i + c]))
        i += c
    return out


def flatten(groups):
    return ([v for g in groups for v in g[0]], [v for g in groups for v in g[1]])


def window_search(w, ref_groups, test_groups):
    n = min(len(ref_groups), len(test_groups))
    best, choice = 100000.0, None
    if n < w:
        return ref_groups, test_groups, (0, 0)
    for e in range(0, n - w + 1):
        for s in range(0, n - w - e + 1):
            r = flatten(ref_groups[s:len(ref_groups) - e])
            t = flatten(test_groups[s:len(test_groups) - e])
            br, bt = ls_line(*r)[1], ls_line(*t)[1]
            d = abs(br - bt)
            # Closer than rounding can tell apart: a tie, the earlier window kept.
            tie = SLOPE_TIE_RELATIVE * max(abs(br), abs(bt)) + SLOPE_TIE_FLOOR
            if d < best - tie:
                best, choice = d, (e, s)
    if choice is None:
        return ref_groups, test_groups, (0, 0)
    e, s = choice
    return (ref_groups[s:len(ref_groups) - e], test_groups[s:len(test_groups) - e], (s, e))


def residual_variance(x, y, a, b):
    x, y = np.asarray(x), np.asarray(y)
    return float(np.sum((y - (a + b * x)) ** 2) / (len(y) - 2))


def sxx_of(x):
    x = np.asarray(x)
    return float(np.sum((x - x.mean()) ** 2))


def half_width(x1, y1, x2, y2):
    """2 sqrt of the summed variances of the two fitted slopes."""
    a1, b1 = ls_line(x1, y1)
    a2, b2 = ls_line(x2, y2)
    return 2.0 * math.sqrt(residual_variance(x1, y1, a1, b1) / sxx_of(x1)
                           + residual_variance(x2, y2, a2, b2) / sxx_of(x2))


def fieller(theta1, theta2, v11, v12, v22, t):
    """Limits of theta1 / theta2 on the log scale with the test's branches;
    None where no limits are written, "f2" where the slope is not told from 0."""
    f0 = theta1 ** 2 - t * t * v11
    f1 = theta1 * theta2 - t * t * v12
    f2 = theta2 ** 2 - t * t * v22
    disc = f1 * f1 - f0 * f2
    if f2 < FLOAT_EPS:
        return "f2"
    if disc < 0 and abs(disc) < 1e-4:
        return (f1 / f2, f1 / f2)
    if disc >= 0:
        return ((f1 - math.sqrt(disc)) / f2, (f1 + math.sqrt(disc)) / f2)
    return None


def similarity(ref, test, coef):
    """Outcome of one pair; status -1 where the pair is not tested."""
    n = min(len(ref["reps"]), len(test["reps"]))
    w = max(3, n // 3 + 1) if n <= 11 else 4
    if n > 14 or n - 2 < w:
        return {"status": -1}

    def segment(curve):
        groups = groups_of(curve["reps"], np.log(curve["concs"]), np.log(curve["responses"]))
        return groups[2:n]

    with np.errstate(divide="ignore", invalid="ignore"):
        ref_groups, test_groups, (front, end) = window_search(w, segment(ref), segment(test))
    rx, ry = (np.asarray(v) for v in flatten(ref_groups))
    tx, ty = (np.asarray(v) for v in flatten(test_groups))
    ar, br = ls_line(rx, ry)
    at, bt = ls_line(tx, ty)
    if abs(br) < FLOAT_EPS:
        return {"status": -1}
    sr2, st2 = residual_variance(rx, ry, ar, br), residual_variance(tx, ty, at, bt)
    sxx_r, sxx_t = sxx_of(rx), sxx_of(tx)
    h = 2.0 * math.sqrt(sr2 / sxx_r + st2 / sxx_t)
    delta = abs(br - bt)
    ci = (delta - h, delta + h)
    rci = (ci[0] / abs(br), ci[1] / abs(br))
    if coef >= 1:
        lo, hi, compare = -0.006, 0.006, True
    elif coef > 0:
        lo, hi = -0.6 * (1 - coef), 0.6 * (1 - coef)
        compare = (1 - coef) >= FLOAT_EPS
    else:
        lo, hi, compare = 0.0, 0.0, False
    parallel = (not compare) or (lo < ci[0] and ci[1] < hi) or (lo < rci[0] and rci[1] < hi)

    result = {"status": 0, "front": front, "end": end, "halfWidth": h, "suitable": bool(parallel),
              "parallelism": 0.0, "relativePotency": -1.0, "limits": False}
    if not parallel:
        return result

    nr, nt = len(ry), len(ty)
    dx = tx.mean() - rx.mean()
    theta1 = (ty.mean() - ry.mean()) - br * dx
    v22 = sr2 / sxx_r
    v11 = st2 / nt + sr2 / nr + dx * dx * v22
    v12 = -dx * v22
    df = nr + nt - 4
    t_hill = hill_t_quantile(0.975, df)
    t_scipy = float(stats.t.ppf(0.975, df))
    hill = fieller(theta1, br, v11, v12, v22, t_hill)
    scipy_limits = fieller(theta1, br, v11, v12, v22, t_scipy)
    if hill == "f2":
        return {"status": -1, "f2": True, "halfWidth": h, "ciUpper": ci[1], "slope": br}
    result.update(parallelism=math.exp(br - bt), relativePotency=math.exp(theta1 / br), df=df, t=t_scipy,
                  tHill=t_hill, theta1=theta1, v11=v11, v12=v12, v22=v22)
    if hill is not None:
        result.update(limits=True, lower=math.exp(hill[0]), upper=math.exp(hill[1]))
    if scipy_limits not in (None, "f2"):
        result.update(lowerScipy=math.exp(scipy_limits[0]), upperScipy=math.exp(scipy_limits[1]))
    return result


def power_curve(concs, reps, scale, slope, shift, noise, rng):
    """Wells of y = scale * (shift * c)^slope with multiplicative noise."""
    c = np.repeat(concs, reps)
    y = scale * (shift * c) ** slope
    return list(map(float, c)), list(map(float, y * (1 + noise * rng.standard_normal(len(y)))))


def logistic_curve(concs, reps, shift, noise, rng):
    """Wells of a rising 4PL (bottom 20, top 30000, C 50, B 1.1), shifted in concentration."""
    c = np.repeat(concs, reps)
    y = 20 + (30000 - 20) / (1 + (50 / (shift * c)) ** 1.1)
    return list(map(float, c)), list(map(float, y * (1 + noise * rng.standard_normal(len(y)))))


def curve(concs_reps_responses):
    concs, reps, responses = concs_reps_responses
    return {"concs": concs, "reps": reps, "responses": responses}


def recomputed_cases():
    rng = np.random.default_rng(20240611)
    two_fold = [0.5 * 2 ** k for k in range(10)]
    three_fold = [0.1 * 3 ** k for k in range(10)]
    low_two_fold = [0.1 * 2 ** k for k in range(10)]
    cases = []

    def add(name, coef, ref, test):
        cases.append({"name": name, "coefficient": coef, "reference": ref, "test": test,
                      "expected": similarity(ref, test, coef)})

    def pair(concs, reps_ref, reps_test, slope_ref, slope_test, shift, noise):
        rc, ry = power_curve(concs, reps_ref, 1000.0, slope_ref, 1.0, noise, rng)
        tc, ty = power_curve(concs, reps_test, 1000.0, slope_test, shift, noise, rng)
        return (curve((rc, [reps_ref] * len(concs), ry)), curve((tc, [reps_test] * len(concs), ty)))

    add("parallel at c=0.5", 0.5, *pair(two_fold, 2, 2, 0.8, 0.8, 1.7, 0.02))
    add("steeper test at c=0.5", 0.5, *pair(two_fold, 2, 2, 0.8, 1.3, 1.0, 0.02))
    add("shallow slopes at c=0.9", 0.9, *pair(two_fold, 2, 2, 0.1, 0.1, 1.5, 0.005))
    add("steep slopes at c=0.9", 0.9, *pair(two_fold, 2, 2, 0.8, 0.8, 1.5, 0.02))
    add("very shallow slopes at c=1", 1.0, *pair(two_fold, 2, 2, 0.01, 0.01, 3.0, 0.0005))
    add("unequal replicates at c=0.5", 0.5, *pair(two_fold[:9], 3, 2, 0.8, 0.8, 0.6, 0.03))

    ref, test = pair(two_fold, 2, 2, 0.7, 0.7, 2.5, 0.02)
    test = {"concs": test["concs"][:-2], "reps": test["reps"][:-1], "responses": test["responses"][:-2]}
    add("test lacks the top group at c=0.5", 0.5, ref, test)

    ref, test = pair(two_fold[:8], 3, 3, 0.8, 0.8, 1.3, 0.01)
    for c in (ref, test):
        c["concs"][0] = c["concs"][1] = 0.0
        c["responses"][0] = 0.5
        c["responses"][1] = -0.5
        c["responses"][3] = 0.0
    add("blank as group 0 at c=0.5", 0.5, ref, test)

    rc, ry = logistic_curve(low_two_fold[:8], 3, 1.0, 0.02, rng)
    tc, ty = logistic_curve(low_two_fold[:8], 3, 2.2, 0.02, rng)
    add("logistic standards at c=0.3", 0.3, curve((rc, [3] * 8, ry)), curve((tc, [3] * 8, ty)))
    rc, ry = logistic_curve(three_fold, 2, 1.0, 0.01, rng)
    tc, ty = logistic_curve(three_fold, 2, 0.7, 0.01, rng)
    add("logistic standards at c=0.9", 0.9, curve((rc, [2] * 10, ry)), curve((tc, [2] * 10, ty)))
    return cases


def edqm_example():
    # Published example: doses 0.01..0.08 in three replicates, y = sqrt(response).
    doses = np.repeat([0.010, 0.020, 0.040, 0.080], 3)
    x = np.log(doses)
    s = np.sqrt([0.633, 0.629, 0.649, 0.401, 0.409, 0.411, 0.206, 0.204, 0.211, 0.077, 0.079, 0.080])
    t = np.sqrt([0.502, 0.508, 0.518, 0.297, 0.290, 0.302, 0.136, 0.128, 0.136, 0.040, 0.042, 0.035])
    edqm = {"x": list(map(float, x)), "standard": list(map(float, s)), "test": list(map(float, t)),
            "halfWidth": half_width(x, s, x, t)}
    fits = {}
    for name, y in (("standard", s), ("test", t)):
        fit = stats.linregress(x, y)
        fits[name] = fit
        edqm[name + "Variances"] = [float(fit.intercept_stderr ** 2), float(fit.stderr ** 2)]
    # The half-width is 2 sqrt of the two slopes' squared standard errors
    # (up to the library's damping of the slope, a few 1e-9 here).
    by_linregress = 2.0 * math.sqrt(fits["standard"].stderr ** 2 + fits["test"].stderr ** 2)
    assert abs(edqm["halfWidth"] / by_linregress - 1) < 1e-7, (edqm["halfWidth"], by_linregress)
    return edqm


# Duplicate wells of an 11-level series and its blank, read from the Median
# section of a public xPONENT export (tests/data/xponent/allotropy_example01.csv):
# wells A1..H1 then A3..D3, repeated in A2..H2 and A4..D4. The export names no
# concentrations; the responses halve from level to level below the plateau,
# so the levels are taken as a two-fold series from 1000 (arbitrary units),
# the blank at 0.
XPONENT_LEVELS = [1000.0 / 2 ** k for k in range(11)] + [0.0]


def xponent_series():
    rows = list(csv.reader(open(os.path.join(HERE, "..", "xponent", "allotropy_example01.csv"), newline="")))
    start = next(k for k, r in enumerate(rows) if r[:2] == ["DataType:", "Median"])
    header = rows[start + 1]
    wells = {}
    for r in rows[start + 2:]:
        if not r or not r[0]:
            break
        wells[r[0].split(",")[1].rstrip(")")] = r
    by_analyte = {name: {loc: float(r[col]) for loc, r in wells.items()}
                  for col, name in enumerate(header[2:23], start=2)}
    first = ["A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1", "A3", "B3", "C3", "D3"]
    second = ["A2", "B2", "C2", "D2", "E2", "F2", "G2", "H2", "A4", "B4", "C4", "D4"]
    series = {}
    for col, name in enumerate(header[2:23], start=2):
        series[name] = [(float(wells[a][col]), float(wells[b][col])) for a, b in zip(first, second)]
    return series, by_analyte


def logistic(params, c):
    a, b, mid, d = params[:4]
    e = params[4] if len(params) > 4 else 1.0
    c = np.asarray(c, dtype=float)
    with np.errstate(divide="ignore"):
        ratio = np.where(c > 0, (mid / np.where(c > 0, c, 1.0)) ** b, np.inf)
    return a + (d - a) / (1 + ratio) ** e


def fit_logistic(concs, responses, five):
    """Least squares on log responses (constant CV), bounded to rising curves."""
    c = np.asarray(concs, dtype=float)
    y = np.asarray(responses, dtype=float)
    p0 = [0.9 * y.min(), 1.0, float(np.median(c[c > 0])), 1.05 * y.max()] + ([1.0] if five else [])
    lower = [1e-3, 0.1, 1e-3, 1.0] + ([0.1] if five else [])
    upper = [1e6, 5.0, 1e6, 1e7] + ([10.0] if five else [])
    fit = least_squares(lambda p: np.log(logistic(p, c)) - np.log(y), p0, bounds=(lower, upper),
                        xtol=1e-12, ftol=1e-12, gtol=1e-12)
    return [float(v) for v in fit.x]


def standards(levels, reps, responses):
    """Ascending concentrations, as a model caches them."""
    order = np.argsort(levels, kind="stable")
    concs, ys = [], []
    for i in order:
        concs += [float(levels[i])] * reps
        ys += [float(v) for v in responses[i]]
    return {"concs": concs, "reps": [reps] * len(levels), "responses": ys}


def noisy_logistic(params, levels, shift, reps, cv, rng):
    truth = logistic(params, np.asarray(levels) * shift)
    return [list(truth[i] * np.exp(cv * rng.standard_normal(reps))) for i in range(len(levels))]


def realistic_pairs(series):
    rng = np.random.default_rng(20250301)
    elisa_levels = [500.0 / 2.5 ** k for k in range(7)]
    # The 4PL of an OD ELISA standard series (bottom 0.29, slope 1.01, C 2197,
    # top 13.3) on its levels, 500 down to 2.05 in 2.5-fold steps.
    elisa = [0.29, 1.01, 2197.0, 13.3]
    sources = [
        ("alpha 4PL", False, "alpha"),
        ("romeo 4PL", False, "romeo"),
        ("juliett 4PL", False, "juliett"),
        ("golf 5PL", True, "golf"),
        ("hotel 5PL", True, "hotel"),
    ]
    curves = []
    for name, five, analyte in sources:
        responses = series[analyte]
        concs = [c for c in XPONENT_LEVELS for _ in range(2)]
        ys = [v for pair in responses for v in pair]
        curves.append((name, 5 if five else 4, fit_logistic(concs, ys, five), XPONENT_LEVELS))
    curves.append(("OD ELISA 4PL", 4, elisa, elisa_levels))

    out = []
    for name, model, params, levels in curves:
        for k in (0.5, 2.0, 4.0):
            cv = float(rng.uniform(0.03, 0.08))
            ref = standards(levels, 2, noisy_logistic(params, levels, 1.0, 2, cv, rng))
            test = standards(levels, 2, noisy_logistic(params, levels, k, 2, cv, rng))
            expected = similarity(ref, test, 0.7)
            # Same outcome with every concentration in other units.
            for scale in (1e-3, 1e3):
                scaled = similarity(dict(ref, concs=[v * scale for v in ref["concs"]]),
                                    dict(test, concs=[v * scale for v in test["concs"]]), 0.7)
                assert scaled["suitable"] == expected["suitable"]
                for key in ("relativePotency", "lower", "upper"):
                    if key in expected:
                        assert abs(scaled[key] / expected[key] - 1) < 1e-9, (name, k, scale, key)
            out.append({"name": "%s k=%g" % (name, k), "model": model, "parameters": params, "k": k, "cv": cv,
                        "reference": ref, "test": test, "expected": expected})
    return out


def self_comparisons(series):
    """Real series against themselves at the default coefficient 0.7."""
    out = []
    for analyte in ("alpha", "romeo", "tango", "bravo", "charlie"):
        full = standards(XPONENT_LEVELS, 2, series[analyte])
        out.append({"name": analyte + " all levels", "standards": full, "expected": similarity(full, full, 0.7)})
        # Without the three top levels, which approach the plateau.
        low = standards(XPONENT_LEVELS[3:], 2, series[analyte][3:])
        out.append({"name": analyte + " below the plateau", "standards": low,
                    "expected": similarity(low, low, 0.7)})
    return out


def relabelled_series(series):
    """Real series against themselves with every concentration divided by k
    (a relabelled standard): lines exactly parallel in every window, so the
    window is the tie rule's and the potency is k."""
    out = []
    for analyte in ("alpha", "romeo", "tango", "bravo", "charlie"):
        ref = standards(XPONENT_LEVELS[:-1], 2, series[analyte][:-1])
        for k in (0.5, 2.0, 4.0):
            test = dict(ref, concs=[v / k for v in ref["concs"]])
            expected = similarity(ref, test, 0.7)
            for scale in (1e-3, 1e3):
                scaled = similarity(dict(ref, concs=[v * scale for v in ref["concs"]]),
                                    dict(test, concs=[v * scale for v in test["concs"]]), 0.7)
                assert scaled["suitable"] == expected["suitable"], (analyte, k, scale)
                assert (scaled["front"], scaled["end"]) == (expected["front"], expected["end"]), (analyte, k, scale)
                for key in ("relativePotency", "lower", "upper"):
                    if key in expected:
                        assert abs(scaled[key] / expected[key] - 1) < 1e-9, (analyte, k, scale, key)
            out.append({"name": "%s relabelled k=%g" % (analyte, k), "k": k, "reference": ref, "test": test,
                        "expected": expected})
    return out


def scaled_copies():
    """Test responses are the reference's times K: exactly parallel lines, so
    the pivot's potency is the intercept ratio. Five groups leave one window."""
    rng = np.random.default_rng(7)
    out = []
    for name, levels, reps, slope, factor, cv in (
            ("power law, 3 replicates", [0.5 * 2 ** k for k in range(5)], 3, 0.8, 1.7, 0.05),
            ("power law, 4 replicates, falling", [1.0 * 3 ** k for k in range(5)], 4, -0.6, 0.4, 0.08),
            ("logistic, duplicates", [2.0 * 2.5 ** k for k in range(5)], 2, None, 3.2, 0.04)):
        if slope is None:
            truth = logistic([0.29, 1.01, 2197.0, 13.3], levels)
        else:
            truth = 1000.0 * np.asarray(levels) ** slope
        ref = standards(levels, reps, [list(truth[i] * np.exp(cv * rng.standard_normal(reps)))
                                       for i in range(len(levels))])
        test = dict(ref, responses=[v * factor for v in ref["responses"]])
        seg = slice(2 * reps, None)
        rx, ry = np.log(ref["concs"][seg]), np.log(ref["responses"][seg])
        tx, ty = np.log(test["concs"][seg]), np.log(test["responses"][seg])
        ar, br = ls_line(rx, ry)
        at, _ = ls_line(tx, ty)
        out.append({"name": name, "reference": ref, "test": test, "coefficient": 0.7,
                    "interceptRatio": math.exp((at - ar) / br), "expected": similarity(ref, test, 0.7)})
    return out


def background_pairs(wells):
    """Wells of the same export (A5..H12) whose responses sit at the analyte's
    background, laid out as 8-level duplicate series: no dose response. Two
    such series compared at the default coefficient 0.7."""
    levels = [1000.0 / 2 ** k for k in range(8)]
    out = []
    for analyte, ref_columns, test_columns in (("tango", (5, 6), (9, 10)), ("romeo", (5, 6), (7, 8))):
        def series(columns):
            return [tuple(wells[analyte][row + str(col)] for col in columns) for row in "ABCDEFGH"]
        ref = standards(levels, 2, series(ref_columns))
        test = standards(levels, 2, series(test_columns))
        expected = similarity(ref, test, 0.7)
        # Parallel by the margins, then refused as no slope can be told from 0.
        assert expected == dict(expected, status=-1, f2=True) and expected["ciUpper"] < 0.18 - 0.05
        out.append({"name": "%s wells %d-%d against %d-%d" % ((analyte,) + ref_columns + test_columns),
                    "reference": ref, "test": test, "expected": expected})
    return out


def margin_rows():
    """Power laws with log-normal noise on 10 two-fold levels in triplicate,
    the test shifted by 2, against each kind of margin; None stands for no
    configuration."""
    rng = np.random.default_rng(20250303)
    levels = [0.5 * 2 ** k for k in range(10)]
    out = []
    for name, coef, slope, noise in (
            ("c=1 quiet", 1.0, 0.8, 0.001),
            ("c=1", 1.0, 0.1, 0.02),
            ("c=1.5", 1.5, 0.1, 0.02),
            ("c=0.9", 0.9, 0.8, 0.02),
            ("c=0.9 noisy", 0.9, 0.8, 0.2),
            ("c=0.7", 0.7, 0.8, 0.2),
            ("c=0.7 very noisy", 0.7, 0.8, 0.6),
            ("c=1-2^-24 no comparison", 1.0 - 2.0 ** -24, 0.8, 0.6),
            ("c=0", 0.0, 0.8, 0.6),
            ("c=-0.3", -0.3, 0.8, 0.6),
            ("no configuration", None, 0.8, 0.6)):
        c = np.repeat(levels, 3)
        ref, test = ({"concs": list(map(float, c)), "reps": [3] * 10,
                      "responses": list(map(float, 1000.0 * (shift * c) ** slope
                                            * np.exp(noise * rng.standard_normal(len(c)))))}
                     for shift in (1.0, 2.0))
        out.append({"name": name, "coefficient": coef, "reference": ref, "test": test,
                    "expected": similarity(ref, test, 0.0 if coef is None else coef)})
    return out


class Draws:
    """The coverage draws, repeated bit for bit by the test program.

    SplitMix64 gives uniform doubles ((z >> 11) + 0.5) / 2^53; a normal
    deviate is sqrt(-2 ln u1) cos(2 pi u2) from two of them. Per draw: the
    slope b = 0.6 + 0.6 u, the factor k = exp(3 u - 1.5), the CV s = 0.03 +
    0.05 u (in that order), then the reference's wells and the test's, each
    ln y = ln 1000 + b ln(k c) + s z over 8 two-fold levels from 0.5 in
    triplicate (k = 1 for the reference).
    """
    MASK = (1 << 64) - 1

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & self.MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & self.MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & self.MASK
        return z ^ (z >> 31)

    def uniform(self):
        return ((self.next() >> 11) + 0.5) / 9007199254740992.0

    def normal(self):
        u1 = self.uniform()
        u2 = self.uniform()
        return math.sqrt(-2.0 * math.log(u1)) * math.cos(2.0 * math.pi * u2)

    def pair(self):
        slope = 0.6 + 0.6 * self.uniform()
        k = math.exp(3.0 * self.uniform() - 1.5)
        cv = 0.03 + 0.05 * self.uniform()
        curves = []
        for shift in (1.0, k):
            concs, ys = [], []
            for level in range(8):
                c = 0.5 * 2.0 ** level
                for _ in range(3):
                    concs.append(c)
                    ys.append(math.exp(math.log(1000.0) + slope * math.log(shift * c) + cv * self.normal()))
            curves.append({"concs": concs, "reps": [3] * 8, "responses": ys})
        return k, curves[0], curves[1]


COVERAGE_SEED = 20250302
COVERAGE_DRAWS = 2000


def coverage():
    draws = Draws(COVERAGE_SEED)
    rows = []
    covered = counted = 0
    for _ in range(COVERAGE_DRAWS):
        k, ref, test = draws.pair()
        r = similarity(ref, test, 0.7)
        if r["status"] != 0 or not r["suitable"] or not r["limits"]:
            rows.append([r["status"], int(r.get("suitable", False)), r.get("relativePotency", -1.0)])
            continue
        counted += 1
        covered += r["lower"] <= k <= r["upper"]
        rows.append([0, 1, r["relativePotency"], r["lower"], r["upper"], r["lowerScipy"], r["upperScipy"]])
    return {"seed": COVERAGE_SEED, "coefficient": 0.7, "withLimits": counted, "covered": covered,
            "draws": rows}


def main():
    np.seterr(divide="ignore", invalid="ignore")
    series, wells = xponent_series()
    data = {
        "edqm": edqm_example(),
        "cases": recomputed_cases(),
        "margins": margin_rows(),
        "background": background_pairs(wells),
        "realistic": realistic_pairs(series),
        "selfComparison": self_comparisons(series),
        "relabelled": relabelled_series(series),
        "scaledCopies": scaled_copies(),
    }
    with open(os.path.join(HERE, "similarity_cases.json"), "w") as f:
        json.dump(data, f, indent=1, allow_nan=False)
        f.write("\n")
    # One line per draw.
    draws = coverage()
    rows = draws.pop("draws")
    with open(os.path.join(HERE, "similarity_coverage.json"), "w") as f:
        f.write(json.dumps(draws, allow_nan=False)[:-1] + ', "draws": [\n')
        f.write(",\n".join(json.dumps(r, allow_nan=False) for r in rows))
        f.write("\n]}\n")


if __name__ == "__main__":
    main()
