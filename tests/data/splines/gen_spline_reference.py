#!/usr/bin/python3
"""Reference values for the least-squares spline tests, computed with SciPy.

Run by hand (python3 with numpy and scipy); writes spline_reference.json
beside this script. The build never runs it.

Fits: LSQUnivariateSpline(x, y, t=inner break points, w=1/sd, k=3,
bbox=[B(1), B(NB)]); the fit's values and first derivatives at the break
points and SIGFAC = sqrt(residual / max(1, NXY - NC)) with NC = NB + 2.
A negative first sd weights every point by 1/|sd[0]|.
Hermite: CubicHermiteSpline values and derivatives of orders 0 to 3.
"""
import json
import os

import numpy as np
from scipy.interpolate import CubicHermiteSpline, LSQUnivariateSpline


def fit_case(name, x, y, sd, b):
    x = np.asarray(x, dtype=float)
    y = np.asarray(y, dtype=float)
    sd = np.asarray(sd, dtype=float)
    b = np.asarray(b, dtype=float)
    if sd[0] < 0:
        w = np.full_like(x, 1.0 / abs(sd[0]))
    else:
        w = 1.0 / sd
    spl = LSQUnivariateSpline(x, y, t=b[1:-1], w=w, k=3, bbox=[b[0], b[-1]])
    nc = len(b) + 2
    sigfac = np.sqrt(spl.get_residual() / max(1, len(x) - nc))
    return {
        "name": name,
        "x": x.tolist(), "y": y.tolist(), "sd": sd.tolist(), "b": b.tolist(),
        "values": spl(b).tolist(),
        "derivatives": spl.derivative()(b).tolist(),
        "sigfac": float(sigfac),
    }


def hermite_case(name, xi, fi, di, xs):
    spl = CubicHermiteSpline(xi, fi, di)
    return {
        "name": name, "xi": list(xi), "fi": list(fi), "di": list(di), "x": list(xs),
        "orders": [spl(np.asarray(xs), nu).tolist() for nu in range(4)],
    }


def main():
    rng = np.random.default_rng(20240611)
    fits = []

    # Uneven break points, per-point weights.
    x = np.sort(np.concatenate([[0.0, 8.0], rng.uniform(0.0, 8.0, 23)]))
    y = np.sin(x) + 0.1 * rng.standard_normal(x.size)
    sd = rng.uniform(0.05, 0.3, x.size)
    fits.append(fit_case("uneven_breaks", x, y, sd, [0.0, 1.5, 2.0, 5.0, 8.0]))

    # A negative first sd: one weight for every point.
    x = np.sort(np.concatenate([[-2.0, 3.0], rng.uniform(-2.0, 3.0, 14)]))
    y = x ** 3 - 2 * x + 0.3 * rng.standard_normal(x.size)
    sd = np.full(x.size, 7.0)
    sd[0] = -0.2
    fits.append(fit_case("common_weight", x, y, sd, [-2.0, -0.5, 1.0, 3.0]))

    # Standard-curve shape: 8 levels of 3 replicates, sd from the response,
    # break points on the levels 0, 2, 4 and 7.
    levels = 0.5 * 3.0 ** np.arange(8)
    conc = np.repeat(levels, 3)
    top, bottom, ec50, hill = 40000.0, 20.0, 120.0, 1.1
    mean = bottom + (top - bottom) / (1.0 + (ec50 / conc) ** hill)
    resp = mean * (1.0 + 0.04 * rng.standard_normal(conc.size))
    fits.append(fit_case("standard_curve", conc, resp, np.sqrt(resp),
                         [levels[0], levels[2], levels[4], levels[7]]))

    # Many break points, several data per interval.
    x = np.sort(np.concatenate([[1.0, 10.0], rng.uniform(1.0, 10.0, 58)]))
    y = np.log(x) * np.cos(x) + 0.05 * rng.standard_normal(x.size)
    sd = rng.uniform(0.02, 0.1, x.size)
    fits.append(fit_case("many_breaks", x, y, sd, np.linspace(1.0, 10.0, 9)))

    # One point more than coefficients: SIGFAC is the residual norm itself.
    x = np.array([0.0, 0.4, 1.1, 1.9, 2.5, 3.3, 4.0])
    y = np.array([1.0, 2.5, 1.7, 3.9, 2.2, 0.4, 1.3])
    sd = np.array([0.5, 0.7, 0.4, 0.9, 0.6, 0.5, 0.8])
    fits.append(fit_case("one_spare_point", x, y, sd, [0.0, 1.5, 2.8, 4.0]))

    hermite = [
        hermite_case("rising", [0.0, 1.0, 2.5, 4.0, 7.0],
                     [1.0, 3.0, 2.0, -1.0, 4.0], [0.5, -1.0, 2.0, 0.0, 3.0],
                     [-1.5, 0.0, 0.3, 1.0, 1.7, 2.5, 3.2, 4.0, 5.9, 7.0, 9.0]),
        hermite_case("wide_range", [0.5, 4.5, 40.5, 364.5],
                     [30.0, 300.0, 5000.0, 39000.0], [80.0, 70.0, 60.0, 20.0],
                     [0.1, 0.5, 2.0, 4.5, 13.0, 100.0, 364.5, 1000.0]),
    ]

    out = {"fits": fits, "hermite": hermite}
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "spline_reference.json")
    with open(path, "w") as f:
        json.dump(out, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
