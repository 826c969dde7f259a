#!/usr/bin/python3
"""Writes the fixed standards of the benchmarks. Run by hand; the build
never runs it.

standards.json (facade benchmark, auto-fit's clean case): eight levels in
3-fold dilution from 10000 plus a blank, in duplicate, highest level first,
as the program passes them; responses from an asymmetric five-parameter
logistic with 2-5 % multiplicative noise (one CV per level) and one fixed
seed. Also 384 well responses for the estimation benchmark. Its three top
levels sit on the plateau (26000-31750 against a top of 32000), so the
LLOQ rule stops at the top level whatever happens below: no outlier removal
can lower it.

standards_below_plateau.json (auto-fit's planted-outlier case): the same
levels in triplicate (the outlier search only takes a replicate from a
level of three or more) from a curve whose mid-point lies at 3000, so the
highest level reaches about 80 % of the top and every level back-calculates
within the LLOQ limits: the LLOQ is the lowest level, and an outlier
planted there raises it until the outlier search removes it.

    /usr/bin/python3 bench/data/gen_standards.py
"""
import json
import os

import numpy as np

SEED = 20240611
BOTTOM, SLOPE, MID, TOP, ASYM = 45.0, 1.05, 180.0, 32000.0, 0.8
BELOW_PLATEAU_SEED = 20261212
BELOW_PLATEAU = (45.0, 1.05, 3000.0, 40000.0, 0.8)


def logistic(x):
    return BOTTOM + (TOP - BOTTOM) / (1 + (MID / (x + 1e-10)) ** SLOPE) ** ASYM


def main():
    rng = np.random.default_rng(SEED)
    levels = [10000.0 / 3 ** k for k in range(8)] + [0.0]
    concs, responses, reps = [], [], []
    for x in levels:
        cv = rng.uniform(0.02, 0.05)
        for _ in range(2):
            concs.append(round(x, 6))
            responses.append(round(float(logistic(x) * (1 + cv * rng.standard_normal())), 1))
        reps.append(2)
    wells = 10 ** rng.uniform(-0.5, 4.3, 384)
    well_responses = [round(float(logistic(x) * (1 + 0.04 * rng.standard_normal())), 1) for x in wells]
    data = {
        "description": "8 levels in 3-fold dilution plus a blank, duplicates, highest level first; "
                       "5PL bottom 45, slope 1.05, mid 180, top 32000, asymmetry 0.8; 2-5 percent noise; seed %d" % SEED,
        "concentrations": concs,
        "responses": responses,
        "replicates": reps,
        "wellResponses": well_responses,
    }
    write("standards.json", data)
    write("standards_below_plateau.json", below_plateau())


def write(name, data):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    with open(path, "w") as out:
        json.dump(data, out, indent=1)
        out.write("\n")


def below_plateau():
    bottom, slope, mid, top, asym = BELOW_PLATEAU
    rng = np.random.default_rng(BELOW_PLATEAU_SEED)
    levels = [10000.0 / 3 ** k for k in range(8)] + [0.0]
    concs, responses, reps = [], [], []
    for x in levels:
        cv = rng.uniform(0.02, 0.04)
        y = bottom + (top - bottom) / (1 + (mid / (x + 1e-10)) ** slope) ** asym
        for _ in range(3):
            concs.append(round(x, 6))
            responses.append(round(float(y * (1 + cv * rng.standard_normal())), 1))
        reps.append(3)
    return {
        "description": "8 levels in 3-fold dilution plus a blank, triplicates, highest level first; "
                       "5PL bottom %g, slope %g, mid %g, top %g, asymmetry %g; 2-4 percent noise; seed %d; "
                       "top level below the plateau" % (bottom, slope, mid, top, asym, BELOW_PLATEAU_SEED),
        "concentrations": concs,
        "responses": responses,
        "replicates": reps,
    }


if __name__ == "__main__":
    main()
