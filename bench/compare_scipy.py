#!/usr/bin/python3
"""Times libFitwell's standard-curve fits against SciPy on the same standards.

Runs build/bench/bench_facade (JSON output) and, in this process, fits the
same standards as the default configuration blends them,
from the library's own start values, with the same weights and the same
bound on the bottom (A = 0.6 x the smallest response + 10^p0):
scipy.optimize.curve_fit (sigma = weight basis) for types 2, 4, 5, 16 and
17, and Nelder-Mead on the absolute-deviation objective for the robust types
9, 10, 18 and 19. The competitive types 16-19 fit the standards falling (the
response list reversed against the concentrations), as bench_facade does.
For the least-squares 4PL and 5PL fits it also times SciPy's fastest peer,
scipy.optimize.leastsq with an analytic Jacobian, on the same residuals.
Ours and SciPy run interleaved, round by round (three rounds: one run of the
benchmark program, then every SciPy fit), so a change of machine load hits
both alike. Prints per type the times (medians of the rounds), the ratios
and the ratio of the fits' objective values, evaluated by one function from
the fitted parameters; then the time of 384 single-well estimates.

Run by hand after a build, never in CI:

    /usr/bin/python3 bench/compare_scipy.py [path/to/bench_facade]

Needs Debian's python3-scipy (not installed by tools/install-deps.sh, since no
test needs it): apt-get install python3-scipy. When the interpreter lacks
SciPy the script reruns under /usr/bin/python3.
"""
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEBIAN_PYTHON = "/usr/bin/python3"
TARGET_SPEEDUP = {4: 10.0, 5: 5.0}
RISING = (2, 4, 5, 9, 10)
COMPETITIVE = (16, 17, 18, 19)
ROBUST = (9, 10, 18, 19)
FIVE = (5, 10, 17, 19)


def ensure_scipy():
    try:
        import scipy.optimize  # noqa: F401
        return
    except ImportError:
        pass
    if os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON) and os.path.exists(DEBIAN_PYTHON):
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, os.path.abspath(__file__)] + sys.argv[1:])
    sys.exit("compare_scipy.py needs SciPy: apt-get install python3-scipy")


ensure_scipy()

import numpy as np  # noqa: E402
from scipy.optimize import curve_fit, leastsq, minimize  # noqa: E402

ROUNDS = 3
LEASTSQ = (4, 5)


def load_standards():
    with open(os.path.join(HERE, "data", "standards.json")) as f:
        return json.load(f)


def blend_default(data, falling=False):
    """The default configuration's blend with the program's one list as DE
    and EP: ascending order, blanks at min(0.001, smallest positive / 100),
    the responses unchanged, the mid concentration the highest one."""
    concs = np.array(data["concentrations"], dtype=float)
    resp = np.array(data["responses"], dtype=float)
    if falling:
        resp = resp[::-1]
    order = np.argsort(concs, kind="stable")
    x = concs[order]
    y = resp[order]
    positive = x[x > 0]
    smallest = positive[0] if positive.size else 100000.0
    x = np.where(x == 0, min(0.001, smallest / 100), x)
    counts = list(reversed(data["replicates"]))
    starts = np.cumsum([0] + counts[:-1])
    return x, y, counts, starts, float(np.max(x))


def group_values(y, counts, starts, how):
    out = np.empty_like(y)
    for s, c in zip(starts, counts):
        out[s:s + c] = how(y[s:s + c])
    return out


def weight_bases(sc_type, y, counts, starts):
    if sc_type in (9, 10):
        return group_values(y, counts, starts, np.median)
    if sc_type in (18, 19):
        return np.where(y >= 0.3, y, group_values(y, counts, starts, np.median))
    means = group_values(y, counts, starts, np.mean)
    if sc_type in COMPETITIVE:
        return np.where(y >= 0.3, y, means)
    return np.where(y < 0.3, means, y)


def curve(sc_type, p, x):
    a, b, c, d, e = p
    if sc_type == 2:
        return a + d * x
    with np.errstate(all="ignore"):
        if sc_type in COMPETITIVE:
            return (a - d) / ((x / c) ** b + 1) ** e + d
        return a + (d - a) / (1 + (c / (x + 1e-10)) ** b) ** e


def objective(sc_type, p, x, y, bases):
    """The weighted objective every fit is judged by: squared residuals over
    basis^2, or absolute residuals over the basis for the robust types."""
    r = curve(sc_type, p, x) - y
    if sc_type in ROBUST:
        return float(np.sum(np.abs(r) / (bases + 1e-10)))
    return float(np.sum(r * r / (bases + 1e-10) ** 2))


def rising_start(x, y, m_conc):
    """Top and its position, the bottom offset above 0.6 x the lowest
    response, the mid-point from the top standard, slope and asymmetry 1."""
    top_index = int(np.argmax(y))
    top = float(y[top_index])
    y_bot = float(np.min(y))
    lowest = 0.6 * y_bot
    offset = np.log10(y_bot - lowest) if y_bot > 0.3 else np.log10(0.3)
    top_conc = x[top_index]
    mid = min(max(5 * m_conc, top_conc / 3), 2 * (top_conc / 3))
    return lowest, [offset, top, mid, 1.0, 1.0]


def competitive_start(x, y):
    """As above, the mid-point where a log-log line through the standards
    crosses the mid response, slope -1."""
    top = float(np.max(y))
    y_bot = float(np.min(y))
    lowest = 0.6 * y_bot
    offset = np.log10(y_bot - lowest) if y_bot > 0.3 else np.log10(0.3)
    u = np.where(x > 0, np.log10(x), -5.0)
    v = np.where(y > 0, np.log10(np.maximum(y, 1e-300)), np.log10(0.3))
    slope, intercept = np.polyfit(u, v, 1)
    target = (top + y_bot) * 0.5
    mid = 10 ** ((np.log10(target) - intercept) / slope)
    return lowest, [offset, -1.0, mid, top, 1.0]


def scipy_fit(sc_type, x, y, bases, m_conc):
    """One SciPy fit from the library's start values; returns (A, B, C, D, E)."""
    if sc_type == 2:
        (a, d), _ = curve_fit(lambda xx, a, s: a + s * xx, x, y, p0=(0.0, 1.0), sigma=bases + 1e-10)
        return (a, 0.0, 0.0, d, 0.0)
    five = sc_type in FIVE
    if sc_type in COMPETITIVE:
        lowest, start = competitive_start(x, y)

        def unpack(p):
            return (lowest + 10 ** p[0], p[1], p[2], p[3], p[4] if five else 1.0)
    else:
        lowest, start = rising_start(x, y, m_conc)

        def unpack(p):
            return (lowest + 10 ** p[0], p[3], p[2], p[1], p[4] if five else 1.0)
    start = start if five else start[:4]

    if sc_type in ROBUST:
        result = minimize(lambda p: objective(sc_type, unpack(p), x, y, bases), start, method="Nelder-Mead",
                          options={"xatol": 1e-8, "fatol": 1e-10, "maxiter": 40000, "maxfev": 40000})
        return unpack(result.x)

    def model(xx, *p):
        return curve(sc_type, unpack(p), xx)

    popt, _ = curve_fit(model, x, y, p0=start, sigma=bases + 1e-10, maxfev=20000)
    return unpack(popt)


def leastsq_fit(sc_type, x, y, bases, m_conc):
    """A rising 4PL or 5PL fit by leastsq (MINPACK's lmder) with the analytic
    Jacobian of the weighted residuals, from the same start and in the same
    parameters as scipy_fit; returns (A, B, C, D, E)."""
    five = sc_type in FIVE
    lowest, start = rising_start(x, y, m_conc)
    start = start if five else start[:4]
    w = bases + 1e-10
    xs = x + 1e-10
    ln10 = np.log(10.0)

    def unpack(p):
        return (lowest + 10 ** p[0], p[3], p[2], p[1], p[4] if five else 1.0)

    def parts(p):
        a, b, c, d, e = unpack(p)
        with np.errstate(all="ignore"):
            u = (c / xs) ** b
            g = 1 + u
            h = g ** -e
        return a, b, c, d, e, u, g, h

    def residuals(p):
        a, b, c, d, e, u, g, h = parts(p)
        return (a + (d - a) * h - y) / w

    def jacobian(p):
        a, b, c, d, e, u, g, h = parts(p)
        with np.errstate(all="ignore"):
            common = (d - a) * -e * g ** (-e - 1) * u
            columns = [(1 - h) * 10 ** p[0] * ln10,  # p0: the bottom's offset
                       h,  # p1: top
                       common * b / c,  # p2: mid-point
                       common * np.log(c / xs)]  # p3: slope
            if five:
                columns.append(-(d - a) * np.log(g) * h)  # p4: asymmetry
        return np.column_stack(columns) / w[:, None]

    p, _ = leastsq(residuals, start, Dfun=jacobian, maxfev=20000)
    return unpack(p)


def time_call(fn, min_seconds=0.3, min_runs=3):
    runs, begin = 0, time.perf_counter()
    while True:
        result = fn()
        runs += 1
        elapsed = time.perf_counter() - begin
        if runs >= min_runs and elapsed >= min_seconds:
            return result, elapsed / runs * 1e6


def run_benchmark(binary, runs):
    """One run of the benchmark program; adds each case's result to runs."""
    output = subprocess.run([binary, "--benchmark_format=json"],
                            check=True, capture_output=True, text=True).stdout
    for b in json.loads(output)["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs.setdefault(b["run_name"], []).append(b)


def median_us(runs):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[runs[0]["time_unit"]]
    return statistics.median(r["real_time"] * scale for r in runs)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bench", "bench_facade")
    data = load_standards()
    types = RISING + COMPETITIVE
    inputs = {}
    for sc_type in types:
        x, y, counts, starts, m_conc = blend_default(data, falling=sc_type in COMPETITIVE)
        inputs[sc_type] = (x, y, weight_bases(sc_type, y, counts, starts), m_conc)

    # Round by round: ours once, then every SciPy fit.
    ours = {}
    peers = {}
    for _ in range(ROUNDS):
        run_benchmark(binary, ours)
        for sc_type in types:
            x, y, bases, m_conc = inputs[sc_type]
            peer = "Nelder-Mead" if sc_type in ROBUST else "curve_fit"
            fits = [(peer, scipy_fit)] + ([("leastsq+Jacobian", leastsq_fit)] if sc_type in LEASTSQ else [])
            for peer_name, fit in fits:
                params, us = time_call(lambda: fit(sc_type, x, y, bases, m_conc))
                entry = peers.setdefault((sc_type, peer_name), {"times": [], "params": params})
                entry["times"].append(us)

    print("type  ours [us]  SciPy [us]  SciPy/ours  objective ours/SciPy  peer")
    missed = []
    for sc_type in types:
        name = ("BM_FitStandardCurveCIA/%d" if sc_type in COMPETITIVE else "BM_FitStandardCurve/%d") % sc_type
        runs = ours.get(name)
        if not runs:
            print("%4d  (no benchmark %s)" % (sc_type, name))
            continue
        our_us = median_us(runs)
        our_params = tuple(runs[0][k] for k in "ABCDE")
        x, y, bases, m_conc = inputs[sc_type]
        for (peer_type, peer), entry in peers.items():
            if peer_type != sc_type:
                continue
            scipy_us = statistics.median(entry["times"])
            ratio = objective(sc_type, our_params, x, y, bases) / objective(sc_type, entry["params"], x, y, bases)
            speedup = scipy_us / our_us
            print("%4d %10.1f %11.1f %11.1f %21.6f  %s" % (sc_type, our_us, scipy_us, speedup, ratio, peer))
            if peer in ("curve_fit", "Nelder-Mead") and speedup < TARGET_SPEEDUP.get(sc_type, 0):
                missed.append("%d (%.1fx of %gx)" % (sc_type, speedup, TARGET_SPEEDUP[sc_type]))

    for sc_type in (4, 5):
        runs = ours.get("BM_Estimate384/%d" % sc_type)
        if runs:
            print("384 estimates on type %d: %.1f us" % (sc_type, median_us(runs)))
    if missed:
        print("below target: types " + ", ".join(missed))


if __name__ == "__main__":
    main()
