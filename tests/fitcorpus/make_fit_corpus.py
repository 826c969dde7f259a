#!/usr/bin/python3
"""Corpus of generated standard sets for tst_fitcorpus, run by hand with
Debian's python3-numpy and python3-scipy:

    /usr/bin/python3 tests/fitcorpus/make_fit_corpus.py > tests/data/fitcorpus/fit_corpus.json

(FIT_CORPUS_CACHE=<folder> keeps each set's fits there, so a stopped run
resumes.)

Each set draws a rising 4PL or 5PL truth over the range labs meet (slope
0.5-3, asymmetry 0.2-3, bottom 0.1-1000, top 100-60000), a 2-4-fold dilution
series of 6-10 levels with or without a blank, duplicates or triplicates,
0-8 % multiplicative noise and, in some sets, a saturated top level.

The sets are blended as the default configuration blends them (one response
list as DE and EP): ascending concentrations, a blank at
min(0.001, smallest positive / 100), the responses unchanged, the mid
concentration the highest one. For each simplex type the library's own
objective and parameterisation are minimised under the same bound on the
bottom, A = 0.6 * smallest response + 10^p0:

  4, 5     A + (D - A) / (1 + (C / (x + 1e-10))^B)^E   least squares
  14, 15   D + (A - D) / (1 + (x / C)^B)^E             least squares
  9, 10    A + (D - A) / (1 + (C / (x + 1e-10))^B)^E   absolute deviations

Least squares weigh by 1 / (basis + 1e-10)^2 with the basis the response
itself (the level mean below 0.3); absolute deviations by 1 / (basis + 1e-10)
with the level median. E is 1 for the four-parameter types.

The search is independent of the library's minimiser: scipy's least_squares
(trust region) from a grid of starts around the library's own start, every
result polished by Nelder-Mead restarted until it stops improving; the
absolute-deviation types take Nelder-Mead from the same grid and from the
least-squares optima. The best objective found, its parameters and the
concentrations its curve gives for every standard response between 5 % and
95 % of its height are written out. A run takes a few minutes.
"""

import json
import math
import multiprocessing
import os
import re
import sys
import warnings

import numpy as np
from scipy.optimize import least_squares, minimize

SEED = 20261212
SETS = int(sys.argv[1]) if len(sys.argv) > 1 else 210
TYPES = (4, 5, 9, 10, 14, 15)
FIVE = {5, 10, 15}
ROBUST = {9, 10}
STD_FORMULA = {14, 15}
BIG = 1e300
CACHE = os.environ.get("FIT_CORPUS_CACHE")


def truth_curve(x, a, b, c, d, e):
    return a + (d - a) / (1.0 + (c / x) ** b) ** e


def draw_set(rng, index):
    five = rng.random() < 0.5
    slope = rng.uniform(0.5, 3.0)
    asym = math.exp(rng.uniform(math.log(0.2), math.log(3.0))) if five else 1.0
    bottom = math.exp(rng.uniform(math.log(0.1), math.log(1000.0)))
    top = math.exp(rng.uniform(math.log(max(100.0, 5 * bottom)), math.log(60000.0)))
    levels = int(rng.integers(6, 11))
    dilution = float(rng.choice([2.0, 2.5, 3.0, 4.0]))
    highest = math.exp(rng.uniform(math.log(10.0), math.log(100000.0)))
    lowest = highest / dilution ** (levels - 1)
    # The mid-point somewhere inside the series, the curve's steep part covered.
    mid = math.exp(rng.uniform(math.log(lowest * dilution), math.log(highest / dilution)))
    blank = rng.random() < 0.5
    reps = int(rng.choice([2, 3]))
    cv = float(rng.choice([0.0, rng.uniform(0.0, 0.08)], p=[0.15, 0.85]))
    saturated = rng.random() < 0.15

    concs = [highest / dilution ** k for k in range(levels)]
    if blank:
        concs.append(0.0)
    levels_resp = []
    for c in concs:
        mean = bottom if c == 0 else truth_curve(c, bottom, slope, mid, top, asym)
        levels_resp.append([max(1e-3, mean * (1.0 + cv * rng.standard_normal())) for _ in range(reps)])
    if saturated:
        # The detector's ceiling: the top level reads no higher than the next.
        cap = float(np.mean(levels_resp[1])) * rng.uniform(0.97, 1.02)
        levels_resp[0] = [min(r, cap) for r in levels_resp[0]]
    return {
        "name": "set%03d" % index,
        "truth": {"model": "5PL" if five else "4PL", "A": bottom, "B": slope, "C": mid, "D": top, "E": asym},
        "noise": cv,
        "saturated": saturated,
        "concs_highest_first": concs,
        "reps": reps,
        "responses_highest_first": levels_resp,
    }


def blend(s):
    """The DE-only blend: ascending order, blank replaced."""
    concs = s["concs_highest_first"][::-1]
    resp = s["responses_highest_first"][::-1]
    positive = [c for c in concs if c > 0]
    zero = min(0.001, positive[0] / 100)
    x, y, levels = [], [], []
    for k, (c, rs) in enumerate(zip(concs, resp)):
        for r in rs:
            x.append(zero if c == 0 else c)
            y.append(r)
            levels.append(k)
    return np.array(x), np.array(y), np.array(levels)


def level_stat(y, levels, how):
    out = np.empty_like(y)
    for k in np.unique(levels):
        out[levels == k] = how(y[levels == k])
    return out


def weights(sc_type, y, levels):
    if sc_type in ROBUST:
        return 1.0 / (level_stat(y, levels, np.median) + 1e-10)
    basis = np.where(y < 0.3, level_stat(y, levels, np.mean), y)
    return 1.0 / (basis + 1e-10) ** 2


class Problem:
    def __init__(self, sc_type, x, y, levels):
        self.t = sc_type
        self.x, self.y = x, y
        self.w = weights(sc_type, y, levels)
        self.sqrt_w = np.sqrt(self.w)
        self.lowest = 0.6 * float(np.min(y))
        self.n = 5 if sc_type in FIVE else 4

    def curve(self, p, x):
        a = self.lowest + 10.0 ** p[0]
        d, c, b = p[1], p[2], p[3]
        e = p[4] if self.n == 5 else 1.0
        with np.errstate(all="ignore"):
            if self.t in STD_FORMULA:
                return d + (a - d) / (1.0 + (x / c) ** b) ** e
            return a + (d - a) / (1.0 + (c / (x + 1e-10)) ** b) ** e

    def objective(self, p):
        if not np.all(np.isfinite(p)) or p[0] > 300:
            return BIG
        r = self.curve(p, self.x) - self.y
        if self.t in ROBUST:
            v = float(np.sum(np.abs(r) * self.w))
        else:
            v = float(np.sum(r * r * self.w))
        return v if math.isfinite(v) else BIG

    def residuals(self, p):
        if p[0] > 300:
            return np.full(self.x.size, 1e150)
        r = (self.curve(p, self.x) - self.y) * self.sqrt_w
        return np.where(np.isfinite(r), r, 1e150)

    def library_start(self):
        top_index = int(np.argmax(self.y))
        top = float(self.y[top_index])
        y_bot = float(np.min(self.y))
        p0 = math.log10(y_bot - self.lowest) if y_bot > 0.3 else math.log10(0.3)
        m_conc = float(np.max(self.x))
        top_conc = float(self.x[top_index])
        c0 = min(max(5 * m_conc, top_conc / 3), 2 * (top_conc / 3))
        return [p0, top, c0, 1.0, 1.0][: self.n]


def polish(prob, p, rounds):
    """Nelder-Mead restarted from its result while it still improves."""
    best_p, best_v = np.array(p, dtype=float), prob.objective(p)
    for _ in range(rounds):
        r = minimize(prob.objective, best_p, method="Nelder-Mead",
                     options={"xatol": 1e-12, "fatol": 1e-15, "maxiter": 3000, "maxfev": 3000,
                              "adaptive": prob.n >= 5})
        improved = r.fun < best_v * (1 - 1e-12)
        if r.fun < best_v:
            best_p, best_v = np.array(r.x), float(r.fun)
        if not improved:
            break
    return best_p, best_v


def starts(prob):
    base = prob.library_start()
    xs = np.unique(prob.x[prob.x > 0.01])
    cands = [base]
    y_span = float(np.max(prob.y) - np.min(prob.y))
    p0_low = math.log10(max(1e-6 * y_span, 1e-12))
    grid_c = (xs[len(xs) // 4], xs[(3 * len(xs)) // 4])
    grid_b = (0.8, 2.0)
    grid_p0 = (base[0], p0_low)
    grid_e = (0.5, 2.0) if prob.n == 5 else (1.0,)
    if prob.t in ROBUST:
        # Nelder-Mead is slow in Python: a thinner grid, the seeds do the rest.
        grid_c = (xs[len(xs) // 2],)
        grid_p0 = (base[0],)
        grid_e = (1.0,)
    for c in grid_c:
        for b in grid_b:
            for p0 in grid_p0:
                for e in grid_e:
                    cands.append([p0, base[1], float(c), b, e][: prob.n])
    return cands


def best_fit(prob, seeds=()):
    results = []
    for s in list(starts(prob)) + [list(q) for q in seeds]:
        try:
            if prob.t in ROBUST:
                r = minimize(prob.objective, s, method="Nelder-Mead",
                             options={"xatol": 1e-10, "fatol": 1e-14, "maxiter": 3000, "maxfev": 3000})
                results.append((float(r.fun), np.array(r.x)))
            else:
                r = least_squares(prob.residuals, s, method="trf", x_scale="jac", xtol=1e-14, ftol=1e-14,
                                  gtol=1e-14, max_nfev=2000)
                results.append((prob.objective(r.x), np.array(r.x)))
        except (ValueError, FloatingPointError):
            continue
    results.sort(key=lambda t: t[0])
    best_p, best_v = None, BIG
    # Least squares end on a local minimum already: one Nelder-Mead check of
    # the best; the absolute deviations need the restarts.
    for v, p in results[: 2 if prob.t in ROBUST else 1]:
        q, w = polish(prob, p, 4 if prob.t in ROBUST else 1)
        if w < best_v:
            best_p, best_v = q, w
    return best_p, best_v


def inverse(prob, p, r):
    a = prob.lowest + 10.0 ** p[0]
    d, c, b = p[1], p[2], p[3]
    e = p[4] if prob.n == 5 else 1.0
    if prob.t in STD_FORMULA:
        # r = d + (a - d) / (1 + (x/c)^b)^e
        return c * (((a - d) / (r - d)) ** (1.0 / e) - 1.0) ** (1.0 / b)
    return c * (((d - a) / (r - a)) ** (1.0 / e) - 1.0) ** (-1.0 / b)


def fit_set(s):
    if True:
        x, y, levels = blend(s)
        fits = {}
        ls_optima = {}
        for sc_type in TYPES:
            prob = Problem(sc_type, x, y, levels)
            seeds = []
            if sc_type in ROBUST:
                seeds = [ls_optima[sc_type - 5]] if (sc_type - 5) in ls_optima else []
                if sc_type == 10 and 9 in fits:
                    seeds.append(list(fits[9]["p"]) + [1.0])
            elif sc_type in FIVE and (sc_type - 1) in ls_optima:
                seeds = [list(ls_optima[sc_type - 1]) + [1.0]]
            p, v = best_fit(prob, seeds)
            if sc_type in (4, 5, 14):
                ls_optima[sc_type] = list(p)
            a = prob.lowest + 10.0 ** p[0]
            d = p[1]
            lo, hi = min(a, d), max(a, d)
            backcalc = []
            for r in sorted(set(float(v_) for v_ in y)):
                if lo + 0.05 * (hi - lo) <= r <= lo + 0.95 * (hi - lo):
                    with np.errstate(all="ignore"):
                        conc = float(inverse(prob, p, r))
                    if math.isfinite(conc):
                        backcalc.append([r, conc])
            fits[sc_type] = {"objective": v, "p": [float(q) for q in p], "backcalc": backcalc}
        s["fits"] = {str(t): {"objective": f["objective"], "p": f["p"], "backcalc": f["backcalc"]}
                     for t, f in fits.items()}
        print("%s done" % s["name"], file=sys.stderr)
        return s


def cached_fit(s):
    """Fits of one set, kept in CACHE (when set) so an interrupted run resumes."""
    path = os.path.join(CACHE, s["name"] + ".json") if CACHE else None
    if path and os.path.exists(path):
        with open(path) as f:
            cached = json.load(f)
        if cached.get("responses_highest_first") == s["responses_highest_first"]:
            return cached
    done = fit_set(s)
    if path:
        with open(path, "w") as f:
            json.dump(done, f)
    return done


def main():
    rng = np.random.default_rng(SEED)
    drawn = [draw_set(rng, index) for index in range(SETS)]
    out = {"generator": "tests/fitcorpus/make_fit_corpus.py", "seed": SEED}
    with multiprocessing.Pool(3) as pool:
        out["sets"] = pool.map(cached_fit, drawn, chunksize=1)
    # Twelve significant digits: far below every tolerance of the test.
    text = json.dumps(out, indent=None, separators=(",", ":"))
    text = re.sub(r"-?\d+\.\d+(?:e[-+]?\d+)?", lambda m: "%.12g" % float(m.group(0)), text)
    sys.stdout.write(text)
    sys.stdout.write("\n")


if __name__ == "__main__":
    warnings.simplefilter("ignore")
    main()
