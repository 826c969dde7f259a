#!/usr/bin/python3
"""Writes standards.json: the fixed standards of the facade benchmark.

Eight levels in 3-fold dilution from 10000 plus a blank, in duplicate,
highest level first, as the program passes them; responses from an
asymmetric five-parameter logistic with 2-5 % multiplicative noise (one CV
per level) and one fixed seed. Also 384 well responses for the estimation
benchmark. Run by hand; the build never runs it.

    /usr/bin/python3 bench/data/gen_standards.py
"""
import json
import os

import numpy as np

SEED = 20240611
BOTTOM, SLOPE, MID, TOP, ASYM = 45.0, 1.05, 180.0, 32000.0, 0.8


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
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "standards.json")
    with open(path, "w") as out:
        json.dump(data, out, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
