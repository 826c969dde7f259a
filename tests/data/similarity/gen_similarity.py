#!/usr/bin/python3
"""Reference results for the curve-similarity test, computed independently.

Run by hand (python3 with numpy and scipy) from this folder; the build never
runs it. Writes similarity_cases.json:

- "edqm": the published parallel-line example (Ph. Eur. 5.3, Example 8,
  hepatitis A immunoglobulin ELISA; x = ln dose, y = sqrt(response)), with the
  slope-difference half-width and the estimator variances of each line
  (variances from scipy.stats.linregress, not from the library's formulas).
- "cases": noisy standard pairs as a fitted model caches them (ascending
  concentration, one replicate count per group) with the decision, potency
  and limits recomputed here from the test's definition: two separate
  log-log lines on groups 2..n-1, the window search, the centred slope
  interval with q = Syy/(n-1)/Sxx/n, equivalence margins from the
  coefficient, and Fieller limits with SciPy's Student-t quantile.
"""
import json

import numpy as np
from scipy import stats

FLOAT_EPS = 2.0 ** -23


def ls_line(x, y):
    """Least-squares line as the library defines it (slope damped by 1e-7)."""
    x = np.asarray(x, dtype=float)
    y = np.asarray(y, dtype=float)
    mx, my = x.mean(), y.mean()
    sxx = np.sum((x - mx) ** 2)
    b = np.sum((x - mx) * (y - my)) / (sxx + 1e-7)
    return my - b * mx, b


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
            d = abs(ls_line(*r)[1] - ls_line(*t)[1])
            if d < best:
                best, choice = d, (e, s)
    if choice is None:
        return ref_groups, test_groups, (0, 0)
    e, s = choice
    return (ref_groups[s:len(ref_groups) - e], test_groups[s:len(test_groups) - e], (s, e))


def half_width(x1, y1, x2, y2):
    def q(x, y):
        x, y = np.asarray(x), np.asarray(y)
        n = len(y)
        return np.sum((y - y.mean()) ** 2) / (n - 1) / np.sum((x - x.mean()) ** 2) / n
    return 2.0 * np.sqrt(q(x1, y1) + q(x2, y2))


def estimator_variances(x, y, a, b):
    x, y = np.asarray(x), np.asarray(y)
    n = len(y)
    s2 = np.sum((y - (a + b * x)) ** 2) / (n - 2)
    var_b = s2 / np.sum((x - x.mean()) ** 2)
    return var_b * np.sum(x * x) / n, var_b


def similarity(ref, test, coef):
    """Decision, potency and limits of one pair; None when not testable."""
    n = min(len(ref["reps"]), len(test["reps"]))
    w = max(3, n // 3 + 1) if n <= 11 else 4
    if n > 14 or n - 2 < w:
        return None

    def segment(curve):
        groups = groups_of(curve["reps"], np.log(curve["concs"]), np.log(curve["responses"]))
        return groups[2:n]

    ref_groups, test_groups, (front, end) = window_search(w, segment(ref), segment(test))
    rx, ry = flatten(ref_groups)
    tx, ty = flatten(test_groups)
    ar, br = ls_line(rx, ry)
    at, bt = ls_line(tx, ty)
    h = half_width(rx, ry, tx, ty)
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

    result = {"front": front, "end": end, "suitable": bool(parallel), "parallelism": 0.0,
              "relativePotency": -1.0, "lower": -1.0, "upper": -1.0, "df": 0, "t": 0.0}
    if not parallel:
        return result
    m = (at - ar) / br
    df = len(ry) + len(ty) - 2
    t = stats.t.ppf(0.975, df)
    var_ar, var_br = estimator_variances(rx, ry, ar, br)
    var_at, _ = estimator_variances(tx, ty, at, bt)
    v11, v22 = var_ar + var_at, var_br
    v12 = m * v22
    th1, th2 = at - ar, br
    f0 = th1 ** 2 - t * t * v11
    f1 = th1 * th2 - t * t * v12
    f2 = th2 ** 2 - t * t * v22
    disc = f1 * f1 - f0 * f2
    result.update(parallelism=float(np.exp(br - bt)), relativePotency=float(np.exp(m)), df=int(df), t=float(t))
    if f2 < FLOAT_EPS:
        pass
    elif disc < 0 and abs(disc) < 1e-4:
        result.update(lower=float(np.exp(f1 / f2)), upper=float(np.exp(f1 / f2)))
    elif disc >= 0:
        result.update(lower=float(np.exp((f1 - np.sqrt(disc)) / f2)),
                      upper=float(np.exp((f1 + np.sqrt(disc)) / f2)))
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


def main():
    np.seterr(divide="ignore", invalid="ignore")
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

    # Published example: doses 0.01..0.08 in three replicates, y = sqrt(response).
    doses = np.repeat([0.010, 0.020, 0.040, 0.080], 3)
    x = np.log(doses)
    s = np.sqrt([0.633, 0.629, 0.649, 0.401, 0.409, 0.411, 0.206, 0.204, 0.211, 0.077, 0.079, 0.080])
    t = np.sqrt([0.502, 0.508, 0.518, 0.297, 0.290, 0.302, 0.136, 0.128, 0.136, 0.040, 0.042, 0.035])
    a_s, b_s = ls_line(x, s)
    a_t, b_t = ls_line(x, t)
    edqm = {"x": list(map(float, x)), "standard": list(map(float, s)), "test": list(map(float, t)),
            "halfWidth": float(half_width(x, s, x, t))}
    for name, y, a, b in (("standard", s, a_s, b_s), ("test", t, a_t, b_t)):
        fit = stats.linregress(x, y)
        edqm[name + "Variances"] = [float(fit.intercept_stderr ** 2), float(fit.stderr ** 2)]

    with open("similarity_cases.json", "w") as f:
        json.dump({"edqm": edqm, "cases": cases}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
