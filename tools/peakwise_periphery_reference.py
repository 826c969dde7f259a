#!/usr/bin/python3
"""Writes the reference values that tests/peakwiseperiphery checks libPeakwise's
FFT and wavelet transform against.

Needs Debian's python3-numpy. Not run by the build or CI: run it by hand after
changing it and commit what it writes.

    tools/peakwise_periphery_reference.py [OUTPUT_DIR]
        (default: tests/data/peakwiseperiphery)

fft_reference.json
    numpy.fft.fft of complex sequences of lengths 0 to 1024. The inputs are
    exact rationals the test rebuilds itself:
        real[t] = ((37 t + 11) mod 101) / 101 - 0.5
        imag[t] = ((53 t + 7) mod 97) / 97 - 0.5

cwt_reference.json
    A 300-value series (three Gaussians of different widths on a sloping
    baseline plus a deterministic ripple) and, for scales 2, 3, 5 and 8, the
    Mexican-hat transform at every position at least 8 s from either end,
    written as the direct time-domain sum
        sum over |t| <= 8 s of (data[i - t] - mean) (1 - t^2/s^2) e^(-t^2 / 2 s^2)
        / sqrt(s Gamma(5/2)).
"""

import json
import math
import os
import sys

import numpy as np

FFT_LENGTHS = [0, 1, 2, 3, 5, 7, 8, 12, 100, 127, 128, 1000, 1024]
CWT_LENGTH = 300
CWT_SCALES = [2.0, 3.0, 5.0, 8.0]


def fft_input(n):
    real = [((37 * t + 11) % 101) / 101.0 - 0.5 for t in range(n)]
    imag = [((53 * t + 7) % 97) / 97.0 - 0.5 for t in range(n)]
    return real, imag


def fft_reference():
    cases = []
    for n in FFT_LENGTHS:
        real, imag = fft_input(n)
        if n == 0:
            out = np.zeros(0, dtype=complex)
        else:
            out = np.fft.fft(np.array(real) + 1j * np.array(imag))
        cases.append({
            "length": n,
            "real": [float(v) for v in out.real],
            "imag": [float(v) for v in out.imag],
        })
    return {"cases": cases}


def cwt_series():
    data = []
    for i in range(CWT_LENGTH):
        value = 5.0 + 0.01 * i
        value += 40.0 * math.exp(-((i - 80) ** 2) / (2 * 3.0 ** 2))
        value += 25.0 * math.exp(-((i - 150) ** 2) / (2 * 6.0 ** 2))
        value += 15.0 * math.exp(-((i - 220) ** 2) / (2 * 10.0 ** 2))
        value += ((29 * i) % 13) / 13.0
        data.append(value)
    return data


def mexican_hat_direct(data, mean, s, i):
    gamma = math.gamma(2.5)
    reach = int(math.floor(8 * s))
    total = 0.0
    for t in range(-reach, reach + 1):
        u = t * t / (s * s)
        total += (data[i - t] - mean) * (1.0 - u) * math.exp(-u / 2.0)
    return total / math.sqrt(s * gamma)


def cwt_reference():
    data = cwt_series()
    mean = sum(data) / len(data)
    rows = []
    for s in CWT_SCALES:
        first = int(math.ceil(8 * s))
        last = CWT_LENGTH - 1 - first
        rows.append({
            "scale": s,
            "first": first,
            "values": [mexican_hat_direct(data, mean, s, i) for i in range(first, last + 1)],
        })
    return {"data": data, "rows": rows}


def write(path, payload):
    with open(path, "w") as handle:
        json.dump(payload, handle, separators=(",", ":"))
        handle.write("\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "data", "peakwiseperiphery")
    os.makedirs(out_dir, exist_ok=True)
    write(os.path.join(out_dir, "fft_reference.json"), fft_reference())
    write(os.path.join(out_dir, "cwt_reference.json"), cwt_reference())


if __name__ == "__main__":
    main()
