#!/usr/bin/env python3
"""Reference fits for tst_models, run by hand with numpy and scipy:

    python3 tests/models/make_model_references.py > tests/data/models/model_references.json

Synthetic standards (fixed seeds), listed as the fitting facade receives them:
highest concentration first, replicate counts highest level first. Each set is
blended as the models' callers blend it (the lowest DE-to-EP ratio picks the
mid level; the straight line, robust and standard-formula sets pass one
response list as both DE and EP) and then fitted on the library's own
objective and parameterisation by an independent solver:

  straight line (2)          numpy.polyfit with w = 1 / basis
  robust logistic (9, 10)    scipy.optimize.minimize, Nelder-Mead and Powell,
                             on the weighted absolute deviations
  two-component (6, 8)       scipy.optimize.least_squares
  standard formula (14, 15)  scipy.optimize.least_squares

Logistic bottoms are A = 0.6 * smallest response + 10^p0. Weight bases: the
mean response of the replicate level when a response is below 0.3, the
response itself otherwise (straight line, standard formula); always the level
mean (two-component); always the level median (robust). Least squares weigh
by 1 / (basis + 1e-10)^2, the robust fits by 1 / (basis + 1e-10).

Several starts are tried per set and the best optimum is kept, with the
curve at every standard concentration and its inverse at every standard
response above the blank. The robust searches make a run take about a quarter
of an hour.
"""

import json
import sys

import numpy as np
from scipy.optimize import least_squares, minimize

BLEND_DEP, BLEND_STRICT = "dep", "strict"


def dilution_series(highest, dilution, levels):
    """Concentrations highest first, ending with a blank at 0."""
    return [highest / dilution ** k for k in range(levels - 1)] + [0.0]


def replicate(concs, reps, value, cv, rng):
    xs, ys = [], []
    for c in concs:
        for _ in range(reps):
            xs.append(c)
            ys.append(float(value(c) * (1.0 + cv * rng.standard_normal())))
    return xs, ys


def logistic(x, a, b, c, d, e):
    return a + (d - a) / np.power(1.0 + np.power(c / (x + 1e-10), b), e)


def std_formula(x, a, b, c, d, e):
    return d + (a - d) / np.power(1.0 + np.power(x / c, b), e)


# --- blending -----------------------------------------------------------------

def blend(des, eps, concs, counts, kind):
    n = len(concs)
    order = sorted(range(n), key=lambda i: concs[i])
    sorted_concs = sorted(concs)
    positive = [c for c in sorted_concs if c > 0]
    z = min(0.001, (min(positive) if positive else 100000.0) / 100.0)
    sorted_concs = [z if c == 0 else c for c in sorted_concs]
    sde = [des[i] for i in order]
    sep = [eps[i] for i in order]
    counts = list(reversed(counts))
    starts = np.concatenate([[0], np.cumsum(counts)[:-1]]).astype(int)
    ratios = []
    for s, m in zip(starts, counts):
        ratios.append(sum(sep[j] / (sde[j] + 1e-8) for j in range(s, s + m)) / m)
    levels = len(counts)
    if kind == BLEND_DEP:
        first = 0 if levels <= 6 else (2 if levels <= 8 else 3)
        last = levels - 1 if levels <= 8 else levels - 2
        best, chosen = 1e7, -1
        for i in range(first, last + 1):
            if ratios[i] < best:
                best, chosen = ratios[i], i
            if sde[i] > 600000:
                break
    else:
        best, chosen = 1e10, -1
        for i in range(levels):
            if ratios[i] < best:
                best, chosen = ratios[i], i
    u = 0 if chosen <= 0 else int(starts[chosen])
    m_conc = sorted_concs[u]
    m_dep = sum(sep[u:u + counts[chosen]]) / counts[chosen]
    blended = []
    for j in range(n):
        below = m_conc > sorted_concs[j] if kind == BLEND_DEP else m_conc >= sorted_concs[j]
        blended.append(sde[j] * best if below else sep[j])
    return dict(x=np.array(sorted_concs), y=np.array(blended), counts=counts,
                mConc=m_conc, mRatio=best, mDEP=m_dep)


def level_bases(y, counts, how):
    bases = np.empty_like(y)
    s = 0
    for m in counts:
        bases[s:s + m] = how(y[s:s + m])
        s += m
    return bases


def squared_bases(y, counts):
    means = level_bases(y, counts, np.mean)
    return np.where(y < 0.3, means, y)


# --- straight line ------------------------------------------------------------

def fit_line(b):
    x, y = b["x"], b["y"]
    basis = squared_bases(y, b["counts"])
    slope, intercept = np.polyfit(x, y, 1, w=1.0 / (basis + 1e-10))
    objective = float(np.sum(((intercept + slope * x - y) / (basis + 1e-10)) ** 2))
    return dict(slope=float(slope), intercept=float(intercept), objective=objective)


# --- logistic fits ------------------------------------------------------------

def start_offset(y):
    y_bot = y.min()
    return np.log10(y_bot - 0.6 * y_bot) if y_bot > 0.3 else np.log10(0.3)


def c_grid(x):
    return np.geomspace(x.max() / 1000.0, x.max(), 6)


def best_least_squares(residuals, starts, lower):
    best = None
    upper = [np.inf] * len(lower)
    for start in starts:
        start = np.clip(start, np.array(lower) + 1e-12, None)
        r = least_squares(residuals, start, bounds=(lower, upper), method="trf",
                          xtol=1e-15, ftol=1e-15, gtol=1e-15, max_nfev=20000)
        value = float(np.sum(r.fun ** 2))
        if np.isfinite(value) and (best is None or value < best[0]):
            best = (value, r.x)
    return best


def fit_std_formula(b, five):
    x, y = b["x"], b["y"]
    lowest = 0.6 * y.min()
    scale = 1.0 / (squared_bases(y, b["counts"]) + 1e-10)

    def unpack(p):
        return lowest + 10.0 ** p[0], p[3], p[2], p[1], (p[4] if five else 1.0)

    def residuals(p):
        return (std_formula(x, *unpack(p)) - y) * scale

    starts = []
    for c in c_grid(x):
        for bb in (0.5, 1.0, 2.0):
            for e in ((0.3, 1.0, 3.0) if five else (1.0,)):
                starts.append([start_offset(y), y.max(), c, bb] + ([e] if five else []))
    lower = [-np.inf, -np.inf, 1e-12, 1e-6] + ([1e-6] if five else [])
    value, p = best_least_squares(residuals, starts, lower)
    a, bb, c, d, e = unpack(p)
    curve = lambda v: std_formula(v, a, bb, c, d, e)

    def inverse(v):
        return c * ((((a - d) / (v - d + 1e-10)) ** (1.0 / e)) - 1.0) ** (1.0 / bb)

    return value, dict(A=a, B=bb, C=c, D=d, E=e), curve, inverse


def fit_two_component(b, five):
    x, y = b["x"], b["y"]
    lowest = 0.6 * y.min()
    scale = 1.0 / (level_bases(y, b["counts"], np.mean) + 1e-10)
    de = b["mConc"] > x
    width = 3 if five else 2

    def unpack(p):
        a = lowest + 10.0 ** p[0]
        de_part = list(p[2:2 + width]) + ([] if five else [1.0])
        ep_part = list(p[2 + width:2 + 2 * width]) + ([] if five else [1.0])
        return a, p[1], de_part, ep_part

    def curve_at(v, p, use_de):
        a, d, dep, epp = unpack(p)
        c = np.where(use_de, dep[0], epp[0])
        bb = np.where(use_de, dep[1], epp[1])
        e = np.where(use_de, dep[2], epp[2])
        return logistic(v, a, bb, c, d, e)

    def residuals(p):
        return (curve_at(x, p, de) - y) * scale

    starts = []
    for c_de in c_grid(x)[::2]:
        for c_ep in c_grid(x)[::2]:
            for bb in (0.7, 1.0, 1.5):
                for e in ((0.5, 1.0, 2.0) if five else (1.0,)):
                    part = lambda c: [c, bb] + ([e] if five else [])
                    starts.append([start_offset(y), y.max()] + part(c_de) + part(c_ep))
    lower = [-np.inf, -np.inf] + ([1e-12, 1e-6] + ([1e-6] if five else [])) * 2
    value, p = best_least_squares(residuals, starts, lower)
    a, d, dep, epp = unpack(p)
    m_conc, m_dep = b["mConc"], b["mDEP"]
    curve = lambda v: float(curve_at(np.array([v]), p, np.array([v < m_conc]))[0])

    def inverse(v):
        c, bb, e = dep if v < m_dep else epp
        return c * ((((d - a) / (v - a + 1e-10)) ** (1.0 / e)) - 1.0) ** (-1.0 / bb) - 1e-10

    params = dict(A=a, D=d, C_DE=dep[0], B_DE=dep[1], E_DE=dep[2], C_EP=epp[0], B_EP=epp[1], E_EP=epp[2])
    return value, params, curve, inverse


def fit_robust(b, five):
    x, y = b["x"], b["y"]
    lowest = 0.6 * y.min()
    weight = 1.0 / (level_bases(y, b["counts"], np.median) + 1e-10)

    def unpack(p):
        return lowest + 10.0 ** p[0], p[3], p[2], p[1], (p[4] if five else 1.0)

    def objective(p):
        value = float(np.sum(np.abs(logistic(x, *unpack(p)) - y) * weight))
        return value if np.isfinite(value) else np.inf

    def polish(p):
        # Nelder-Mead stalls on the kinks of an absolute-deviation objective:
        # alternate it with Powell until neither improves.
        value = objective(p)
        for _ in range(50):
            r = minimize(objective, p, method="Nelder-Mead",
                         options=dict(xatol=1e-12, fatol=1e-14, maxiter=40000, maxfev=40000, adaptive=True))
            r = minimize(objective, r.x, method="Powell",
                         options=dict(xtol=1e-12, ftol=1e-15, maxiter=40000, maxfev=40000))
            if not r.fun < value * (1 - 1e-13):
                break
            p, value = r.x, r.fun
        return value, p

    best = None
    for c in c_grid(x):
        for bb in (0.7, 1.0, 1.5):
            for e in ((0.5, 1.0, 2.0) if five else (1.0,)):
                start = np.array([start_offset(y), y.max(), c, bb] + ([e] if five else []))
                value, p = polish(start)
                if best is None or value < best[0]:
                    best = (value, p)
    value, p = best
    a, bb, c, d, e = unpack(p)
    curve = lambda v: logistic(v, a, bb, c, d, e)

    def inverse(v):
        return c * ((((d - a) / (v - a + 1e-10)) ** (1.0 / e)) - 1.0) ** (-1.0 / bb) - 1e-10

    return value, dict(A=a, B=bb, C=c, D=d, E=e), curve, inverse


# --- data sets ----------------------------------------------------------------

def single_response_set(name, sc_type, truth, highest, dilution, levels, reps, cv, seed, outliers=()):
    """One response list used as both DE and EP, as the program passes it."""
    rng = np.random.default_rng(seed)
    concs = dilution_series(highest, dilution, levels)
    form = std_formula if sc_type in (14, 15) else logistic
    value = truth if callable(truth) else (lambda c: form(c, **truth))
    xs, ys = replicate(concs, reps, value, cv, rng)
    for index, factor in outliers:
        ys[index] *= factor
    return dict(name=name, type=sc_type, DEs=ys, EPs=list(ys), concs=xs, counts=[reps] * len(concs),
                blend=BLEND_STRICT)


def two_component_set(name, sc_type, seed):
    """DE counts saturate at high concentrations; EP carries a background."""
    rng = np.random.default_rng(seed)
    concs = dilution_series(10000.0, 3.0, 9)
    signal = lambda c: 1.0 / (1.0 + (500.0 / (c + 1e-10)) ** 1.1)
    des, eps, xs = [], [], []
    for c in concs:
        for _ in range(3):
            s = signal(c)
            des.append(float((5.0 + 20000.0 * (1.0 - np.exp(-0.15 * s))) * (1.0 + 0.03 * rng.standard_normal())))
            eps.append(float((200.0 + 30000.0 * s) * (1.0 + 0.03 * rng.standard_normal())))
            xs.append(c)
    return dict(name=name, type=sc_type, DEs=des, EPs=eps, concs=xs, counts=[3] * len(concs), blend=BLEND_DEP)


SETS = [
    single_response_set("elisa_line_low_responses", 2, lambda c: 0.04 + 0.0021 * c, 400.0, 2.0, 8, 2, 0.04, 5),
    single_response_set("bead_line", 2, lambda c: 35.0 + 11.5 * c, 1000.0, 2.5, 7, 3, 0.05, 6),
    single_response_set("bead_robust_4pl_outlier", 9, dict(a=30.0, b=1.2, c=300.0, d=25000.0, e=1.0),
                        10000.0, 3.0, 8, 3, 0.04, 12, outliers=[(10, 1.6), (17, 0.7)]),
    single_response_set("elisa_robust_4pl_duplicates", 9, dict(a=0.06, b=1.4, c=40.0, d=3.1, e=1.0),
                        1000.0, 3.0, 8, 2, 0.04, 24),
    single_response_set("bead_robust_5pl_outlier", 10, dict(a=50.0, b=1.1, c=600.0, d=28000.0, e=0.45),
                        20000.0, 3.0, 8, 3, 0.04, 51, outliers=[(7, 1.5)]),
    two_component_set("two_component_4pl", 6, 71),
    two_component_set("two_component_5pl", 8, 72),
    single_response_set("elisa_std_formula_4pl", 14, dict(a=0.05, b=1.3, c=60.0, d=3.2, e=1.0),
                        1000.0, 3.0, 8, 2, 0.04, 81),
    single_response_set("bead_std_formula_5pl", 15, dict(a=40.0, b=1.0, c=700.0, d=26000.0, e=2.0),
                        20000.0, 3.0, 8, 3, 0.04, 82),
    single_response_set("elisa_std_formula_5pl", 15, dict(a=0.05, b=1.6, c=90.0, d=3.0, e=0.6),
                        1000.0, 3.0, 8, 2, 0.04, 83),
]


def main():
    np.seterr(all="ignore")
    out = []
    for s in SETS:
        b = blend(s["DEs"], s["EPs"], s["concs"], s["counts"], s["blend"])
        entry = dict(s)
        entry["mConc"], entry["mRatio"], entry["mDEP"] = b["mConc"], b["mRatio"], b["mDEP"]
        t = s["type"]
        if t == 2:
            entry.update(fit_line(b))
        else:
            if t in (9, 10):
                value, params, curve, inverse = fit_robust(b, t == 10)
            elif t in (6, 8):
                value, params, curve, inverse = fit_two_component(b, t == 8)
            else:
                value, params, curve, inverse = fit_std_formula(b, t == 15)
            entry["objective"] = float(value)
            entry["params"] = {k: float(v) for k, v in params.items()}
            blank = b["x"].min()
            entry["curve"] = [[float(v), float(curve(v))] for v in sorted(set(b["x"].tolist()))]
            # Inverse at every standard response above the blank level that lies
            # inside the fitted range.
            lo, hi = min(params.get("A"), params.get("D")), max(params.get("A"), params.get("D"))
            entry["inverse"] = [[float(v), float(inverse(v))] for v, c in zip(b["y"], b["x"])
                                if c > blank and lo < v < hi]
        print(f"{s['name']}: objective {entry['objective']:.10g}", file=sys.stderr)
        out.append(entry)
    json.dump({"generator": "make_model_references.py", "sets": out}, sys.stdout, indent=1)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
