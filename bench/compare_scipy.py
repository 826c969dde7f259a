#!/usr/bin/python3
"""Times libFitwell's standard-curve fits against SciPy on the same standards.

Runs build/bench/bench_facade (JSON output) and, in this process, fits the
same blended standards from the same start values with the same weights:
scipy.optimize.curve_fit (sigma = weight basis) for types 2, 4 and 5, and
Nelder-Mead on the absolute-deviation objective for the robust types 9 and
10. Prints per type both times, their ratio and the ratio of both fits'
objective values, evaluated by one function from the fitted parameters;
then the time of 384 single-well estimates.

Run by hand after a build, never in CI:

    bench/compare_scipy.py [path/to/bench_facade]

Needs SciPy: when the interpreter lacks it the script reruns under Debian's
/usr/bin/python3 and, when that lacks it too, installs python3-scipy with
apt-get.
"""
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEBIAN_PYTHON = "/usr/bin/python3"
TARGET_SPEEDUP = 5.0


def ensure_scipy():
    try:
        import scipy.optimize  # noqa: F401
        return
    except ImportError:
        pass
    if os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON) and os.path.exists(DEBIAN_PYTHON):
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, os.path.abspath(__file__)] + sys.argv[1:])
    if os.environ.get("CI"):
        sys.exit("compare_scipy.py: SciPy is missing; the comparison does not run in CI")
    if os.environ.get("QUORIN_SCIPY_INSTALLED"):
        sys.exit("compare_scipy.py: SciPy is still missing after installing python3-scipy")
    command = ["apt-get", "install", "-y", "python3-scipy"]
    if os.geteuid() != 0:
        command = ["sudo"] + command
    subprocess.run(command, check=True)
    os.environ["QUORIN_SCIPY_INSTALLED"] = "1"
    os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, os.path.abspath(__file__)] + sys.argv[1:])


ensure_scipy()

import numpy as np  # noqa: E402
from scipy.optimize import curve_fit, minimize  # noqa: E402


def load_standards():
    with open(os.path.join(HERE, "data", "standards.json")) as f:
        return json.load(f)


def blend_strict(data):
    """The library's default blend with the program's one list as DE and EP:
    ascending order, blanks at min(0.001, smallest positive / 100), the level
    of the lowest EP/DE ratio and below on the DE side scaled by that ratio."""
    concs = np.array(data["concentrations"], dtype=float)
    resp = np.array(data["responses"], dtype=float)
    order = np.argsort(concs, kind="stable")
    x = concs[order]
    de = resp[order]
    ep = resp[order]
    positive = x[x > 0]
    smallest = positive[0] if positive.size else 100000.0
    x = np.where(x == 0, min(0.001, smallest / 100), x)
    counts = list(reversed(data["replicates"]))
    starts = np.cumsum([0] + counts[:-1])
    ratios = [np.mean(ep[s:s + c] / (de[s:s + c] + 1e-8)) for s, c in zip(starts, counts)]
    level = int(np.argmin(ratios))
    m_conc, m_ratio = x[starts[level]], ratios[level]
    y = np.where(x <= m_conc, de * m_ratio, ep)
    return x, y, counts, starts, m_conc


def group_values(y, counts, starts, how):
    out = np.empty_like(y)
    for s, c in zip(starts, counts):
        out[s:s + c] = how(y[s:s + c])
    return out


def weight_bases(sc_type, y, counts, starts):
    if sc_type in (9, 10):
        return group_values(y, counts, starts, np.median)
    means = group_values(y, counts, starts, np.mean)
    return np.where(y < 0.3, means, y)


def curve(sc_type, p, x):
    a, b, c, d, e = p
    if sc_type == 2:
        return a + d * x
    with np.errstate(all="ignore"):
        return a + (d - a) / (1 + (c / (x + 1e-10)) ** b) ** e


def objective(sc_type, p, x, y, bases):
    """The weighted objective every fit is judged by: squared residuals over
    basis^2, or absolute residuals over the basis for the robust types."""
    r = curve(sc_type, p, x) - y
    if sc_type in (9, 10):
        return float(np.sum(np.abs(r) / (bases + 1e-10)))
    return float(np.sum(r * r / (bases + 1e-10) ** 2))


def start_values(x, y):
    """The logistic fits' start: top and its position, bottom offset above
    0.6 x the lowest response, mid-point from the top standard, slope 1."""
    top_index = int(np.argmax(y)) if np.max(y) > 0 else 0
    top = max(float(np.max(y)), 0.0)
    y_bot = min(float(np.min(y)), 1e7)
    lowest = 0.6 * y_bot
    offset = np.log10(y_bot - lowest) if y_bot > 0.3 else np.log10(0.3)
    return top_index, top, lowest, offset


def scipy_fit(sc_type, x, y, bases, m_conc):
    """One SciPy fit from the library's start values; returns (A, B, C, D, E)."""
    if sc_type == 2:
        (a, d), _ = curve_fit(lambda xx, a, s: a + s * xx, x, y, p0=(0.0, 1.0), sigma=bases + 1e-10)
        return (a, 0.0, 0.0, d, 0.0)
    top_index, top, lowest, offset = start_values(x, y)
    top_conc = x[top_index]
    mid = min(max(5 * m_conc, top_conc / 3), 2 * (top_conc / 3))
    five = sc_type in (5, 10)
    start = [offset, top, mid, 1.0] + ([1.0] if five else [])

    def unpack(p):
        return (lowest + 10 ** p[0], p[3], p[2], p[1], p[4] if five else 1.0)

    if sc_type in (9, 10):
        result = minimize(lambda p: objective(sc_type, unpack(p), x, y, bases), start, method="Nelder-Mead",
                          options={"xatol": 1e-8, "fatol": 1e-10, "maxiter": 40000, "maxfev": 40000})
        return unpack(result.x)

    def model(xx, *p):
        return curve(sc_type, unpack(p), xx)

    popt, _ = curve_fit(model, x, y, p0=start, sigma=bases + 1e-10, maxfev=20000)
    return unpack(popt)


def time_call(fn, min_seconds=0.3, min_runs=3):
    runs, begin = 0, time.perf_counter()
    while True:
        result = fn()
        runs += 1
        elapsed = time.perf_counter() - begin
        if runs >= min_runs and elapsed >= min_seconds:
            return result, elapsed / runs * 1e6


def run_benchmark(binary):
    output = subprocess.run([binary, "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    return {b["name"]: b for b in json.loads(output)["benchmarks"]}


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bench", "bench_facade")
    ours = run_benchmark(binary)
    x, y, counts, starts, m_conc = blend_strict(load_standards())

    print("type  ours [us]  SciPy [us]  SciPy/ours  objective ours/SciPy  peer")
    missed = []
    for sc_type in (2, 4, 5, 9, 10):
        bench = ours["BM_FitStandardCurve/%d" % sc_type]
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[bench["time_unit"]]
        our_us = bench["real_time"] * scale
        our_params = tuple(bench[k] for k in "ABCDE")
        bases = weight_bases(sc_type, y, counts, starts)
        params, scipy_us = time_call(lambda: scipy_fit(sc_type, x, y, bases, m_conc))
        ratio = objective(sc_type, our_params, x, y, bases) / objective(sc_type, params, x, y, bases)
        speedup = scipy_us / our_us
        peer = "Nelder-Mead" if sc_type in (9, 10) else "curve_fit"
        print("%4d %10.1f %11.1f %11.1f %21.6f  %s" % (sc_type, our_us, scipy_us, speedup, ratio, peer))
        if speedup < TARGET_SPEEDUP:
            missed.append(sc_type)

    for sc_type in (4, 5):
        bench = ours.get("BM_Estimate384/%d" % sc_type)
        if bench:
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[bench["time_unit"]]
            print("384 estimates on type %d: %.1f us" % (sc_type, bench["real_time"] * scale))
    if missed:
        print("below the %gx target: types %s" % (TARGET_SPEEDUP, ", ".join(map(str, missed))))


if __name__ == "__main__":
    main()
