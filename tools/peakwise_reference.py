#!/usr/bin/python3
"""Writes the reference values that tests/peakwise checks libPeakwise against.

Needs Debian's python3-numpy and python3-scipy. Not run by the build or CI:
run it by hand after changing it and commit what it writes.

    tools/peakwise_reference.py [OUTPUT_DIR]    (default: tests/data/peakwise)

poisson_reference.json
    The truncated Poisson sum P(1 <= X <= k) from scipy, for lambda up to
    5,000 and k within lambda +/- 5 sqrt(lambda), and the 0.88 quantile
    (smallest k whose P(1 <= X <= k) exceeds 0.88) for lambda from 2.5 to 5,000.

estimator_reference.json
    Plain-loop transcriptions of the background trackers, the quartile-fence,
    tracker-plus-spread, robust and Poisson background estimators and the
    detected-event counters, run on seeded series of 300 to 5,000 bins.
    These loops are written from the algorithm descriptions, not from the C++.
"""

import json
import math
import os
import sys

import numpy as np
from scipy.stats import poisson

TRACK_STEP = float.fromhex("0x1.999999999999bp-4")  # 0.1 plus one unit in the last place


def poisson_sum_from_one(lam, k):
    """P(1 <= X <= k) for X ~ Poisson(lam), by scipy."""
    if k <= 0 or lam <= 0:
        return 0.0
    return float(poisson.cdf(k, lam) - poisson.pmf(0, lam))


# ---- order statistics of an integer sample ---------------------------------

def summary_int(values):
    s = sorted(values)
    n = len(s)
    mean = sum(values) / n
    sq = 0.0
    for x in values:
        sq += (x - mean) ** 2
    stdev = math.sqrt(sq / (n - 1)) if n > 1 else float("nan")
    median = (s[n // 2] + s[(n - 1) // 2]) * 0.5
    dev = sorted(int(abs(x - median)) for x in values)
    mad = (dev[n // 2] + dev[(n - 1) // 2]) * 0.5
    return {
        "min": float(s[0]), "max": float(s[-1]), "mean": mean, "stdev": stdev,
        "median": median, "mad": mad, "p10": float(s[n // 10]), "p33": float(s[n // 3]),
        "q1": float(s[n // 4]), "q3": float(s[(3 * n) // 4]),
    }


# ---- trackers ---------------------------------------------------------------

def tracker_rule(compare, base, x, jump):
    if x >= compare + jump:
        return base + TRACK_STEP
    if compare < x < compare + jump:
        return base + 1.0
    if x == compare:
        return base + TRACK_STEP
    return max(base - 10.0, 0.0)


def to_mean(level):
    r = (math.sqrt(4.0 * level + 1.782700291684) + 1.335178) / 2.0
    return r * r


def moving_average(e, half):
    n = len(e)
    a = sum(e) / n
    ext = [a] * half + list(e) + [a] * half
    out = []
    for i in range(n):
        total = 0.0
        for j in range(i, i + 2 * half + 1):
            total += ext[j]
        out.append(total / (2 * half + 1.0))
    return out


def brantix(bins, minimum_bins):
    n = len(bins)
    m = sum(bins) / n
    jump = 5.0 * math.sqrt(m)
    b = [m - 1.335178 * math.sqrt(m)] * n
    for i in range(n - 1):
        b[i + 1] = tracker_rule(b[i], b[i], bins[i + 1], jump)
    if minimum_bins > 2:
        for j in range(minimum_bins - 2):
            if j + 2 >= n:  # a short series re-tracks only the bins it has
                break
            compare = b[n - 1] if j == 0 else b[j + 1]
            b[j + 2] = tracker_rule(compare, b[j + 1], bins[j + 2], jump)
    e = [min(to_mean(v), m) for v in b]
    levels = moving_average(e, 50)
    return sum(levels) / n, levels


def brantix_modified(bins):
    n = len(bins)
    m = sum(bins) / n
    jump = 5.0 * math.sqrt(m)
    b = [m - 1.29 * math.sqrt(m)] * n
    for i in range(n - 1):
        b[i + 1] = tracker_rule(b[i], b[i], bins[i + 1], jump)
    e = [to_mean(v) for v in b]
    levels = moving_average(e, 40)
    return sum(levels) / n, levels


# ---- quartile fence ---------------------------------------------------------

def fast_fence(bins, irq, spike_mean_in):
    n = len(bins)
    s = sorted(bins)
    q1 = float(s[int(math.floor(0.25 * n))])
    q3 = float(s[int(math.floor(0.75 * n))])
    fence = irq * (q3 - q1) + q3
    kept = sorted(x for x in bins if x <= fence)
    if not kept:
        kept = sorted(bins)
    m = len(kept)
    level = 0.5 * (sum(kept) / m) + 0.5 * kept[int(math.floor(0.25 * m))]
    spike_sum = 0
    spike_count = 0
    low_sum = 0
    low_sq = 0
    low_count = 0
    for x in bins:
        if fence < x < q3 + 8.0 * (q3 - q1):
            spike_sum += x
            spike_count += 1
        if x < level:
            low_sum += x
            low_sq += x * x
            low_count += 1
    spike_mean = spike_sum / spike_count if spike_count else spike_mean_in
    sd = 0.0
    if low_count:
        mu = low_sum / low_count
        sd = math.sqrt(low_sq / low_count - mu * mu)
    return level, sd, spike_mean


def tracker_with_spread(bins, sigmas):
    level, _ = brantix_modified(bins)
    threshold = level + math.sqrt(level) * sigmas
    kept = [x for x in bins if x <= threshold]
    sd = 0.0
    if len(kept) > 1:
        mu = sum(kept) / len(kept)
        sd = math.sqrt(sum((x - mu) ** 2 for x in kept) / (len(kept) - 1))
    return level, sd


# ---- robust trimmed estimate ------------------------------------------------

def robust(bins, sigmas):
    w_set = list(bins)
    weight = 0.4
    previous = 1e10
    skew = 0.0
    sd = None
    iterations = 100
    s = None
    for i in range(100):
        s = summary_int(w_set)
        level = 0.5 * s["mean"] + 0.5 * s["p10"]
        change = abs(previous - level) / previous
        if change < 1e-5:
            sd = s["stdev"]
            iterations = i
            break
        k = max(5.0, sigmas - i)
        threshold = level + math.sqrt(level) * k
        kept = [x for x in w_set if x <= threshold]
        if i == 0:
            tail = [int(x) for x in w_set if x > threshold]
            skew = 0.0
            if len(tail) > 1:
                u = summary_int(tail)
                cubes = 0.0
                for x in tail:
                    cubes += (x - u["mean"]) ** 3
                g = cubes / ((len(tail) - 1) * u["stdev"] ** 3) if u["stdev"] > 0 else float("nan")
                if g > 0:
                    skew = g
            weight = 0.6000000000000001 / (skew ** 1.5 + 1.0) + 0.2
        w_set = kept
        previous = level
    level_out = s["mean"] * weight + (1.0 - weight) * s["p10"]
    return level_out, sd, iterations, skew, weight


# ---- Poisson-quantile estimate ----------------------------------------------

def fine_search(lam, p, previous, low, high):
    c = low + 1
    v = previous
    if low < high:
        while True:
            v = poisson_sum_from_one(lam, c)
            if abs(v - previous) < 1e-6:
                break
            if previous <= p < v:
                break
            if c == high:
                c = high + 1
                break
            previous = v
            c += 1
    return c


def quantile_search(lam, p):
    if p >= 0.5:
        start = int(lam)
    elif p > 0.25:
        start = int(lam - math.sqrt(lam))
    else:
        start = 1
    if start > 100000:
        return fine_search(lam, p, 2.0, start, start)
    q = 2.0
    h = start
    c = start
    while True:
        v = poisson_sum_from_one(lam, c)
        if abs(v - q) < 1e-6:
            return fine_search(lam, p, q, h, c)
        if q <= p < v:
            return fine_search(lam, p, q, h, c)
        if c > 99995:
            return fine_search(lam, p, v, c, c + 5)
        h = c
        c += 5
        q = v


def poisson_estimate(bins):
    w_set = list(bins)
    spread_prev = 1e10
    mean_prev = 1e10
    i = 0
    current = None
    while i < 100:
        before = mean_prev
        mu = sum(w_set) / len(w_set)
        current = mu
        k = quantile_search(mu, 0.88)
        r = math.sqrt(mu) / mu if mu > 0 else float("nan")
        if abs(r - spread_prev) / spread_prev < 1e-5:
            current = before
            break
        kept = [x for x in w_set if x <= k]
        if kept:
            w_set = kept
        spread_prev = r
        mean_prev = mu
        i += 1
    s = summary_int(w_set)
    level = (s["median"] - s["mad"]) * 0.4 + current * 0.6
    return level, s["stdev"], i


# ---- detected events --------------------------------------------------------

def normalisation(seconds, bin_time, examined):
    if examined == 0 or seconds <= 0:
        return 1.0
    return seconds * 1000000.0 / (bin_time * examined)


def is_defect(i, defects):
    bead = defects["beadPositions"] and i < len(defects["beadFlags"]) and defects["beadFlags"][i] == 1
    phase = (defects["phaseDistPositions"] and i < len(defects["phaseDistFlags"])
             and defects["phaseDistFlags"][i] == 1)
    return bool(bead or phase)


def detect_dep(bins, bin_time, levels, noise, p):
    eff = math.sqrt(p["BaselineNoise"] * noise) if p["BaselineNoise"] > 0 else noise
    offset = p["NumOfSigma"] * math.sqrt(eff)
    count = 0.0
    photons = 0.0
    positions = []
    for i, x in enumerate(bins):
        r = levels[i] if i < len(levels) else noise
        if x > offset + r:
            count += 1.0
            photons += x - r
            positions.append(i)
    raw = int(count)
    threshold = noise + p["NumOfSigma"] * math.sqrt(noise)
    f = normalisation(p["NormalizeWellScanTimeInSeconds"], bin_time, len(bins))
    return {"deCount": count * f, "dePhotons": photons * f, "positions": positions,
            "rawEventCount": raw, "fixedOffset": offset, "deThreshold": threshold}


def detect_dep_epp_levels(bins, defects, levels, noise, p):
    threshold = noise + p["NumOfSigma"] * math.sqrt(noise)
    eff = math.sqrt(p["BaselineNoise"] * noise) if p["BaselineNoise"] > 0 else noise
    offset = p["NumOfSigma"] * math.sqrt(eff)
    count = 0.0
    photons = 0.0
    ep = 0.0
    positions = []
    thresholds = []
    v = 0
    for j, x in enumerate(bins):
        if is_defect(j, defects):
            continue
        r = levels[v] if v < len(levels) else noise
        t = offset + r
        thresholds.append(t)
        if x > t:
            count += 1.0
            photons += x - r
            positions.append(j)
        if x > t:
            ep += x - noise
        elif noise < x:
            ep += x - 0.75 * noise
        elif x != 0:
            ep += x - 0.8660254037844386 * x ** 0.9
        v += 1
    raw = int(count)
    f = normalisation(p["NormalizeWellScanTimeInSeconds"], p["AnalysisBinTime"], v)
    return {"deCount": count * f, "dePhotons": photons * f, "epPhotons": ep * f, "positions": positions,
            "thresholds": thresholds, "rawEventCount": raw, "fixedOffset": offset, "deThreshold": threshold}


def detect_dep_epp_scalar(bins, defects, noise, p):
    threshold = noise + p["NumOfSigma"] * math.sqrt(noise)
    count = 0.0
    photons = 0.0
    ep = 0.0
    positions = []
    v = 0
    for j, x in enumerate(bins):
        if is_defect(j, defects):
            continue
        if x > threshold:
            count += 1.0
            photons += x - noise
            positions.append(j)
        if x == 0:
            ep += 0.0
        elif noise < x:
            ep += x - noise
        else:
            ep += x - x ** 0.6
        v += 1
    raw = int(count)
    if v > 1:
        f = normalisation(p["NormalizeWellScanTimeInSeconds"], p["AnalysisBinTime"], v)
        count *= f
        photons *= f
        ep *= f
    return {"deCount": count, "dePhotons": photons, "epPhotons": ep, "positions": positions,
            "rawEventCount": raw, "deThreshold": threshold}


def noise_list(n, base, amplitude):
    """Per-bin background levels both sides can rebuild exactly."""
    return [base + amplitude * ((i * 37) % 101) / 101.0 for i in range(n)]


# ---- series -----------------------------------------------------------------

def make_series(seed, n, lam, events, event_mean, burst=0, burst_value=0, beads=0):
    rng = np.random.default_rng(seed)
    bins = rng.poisson(lam, n).astype(np.int64)
    if events:
        where = rng.choice(n, size=events, replace=False)
        bins[where] += rng.poisson(event_mean, events)
    if burst:
        bins[:burst] = burst_value + rng.poisson(lam, burst)
    bins = np.minimum(bins, 65535)
    bead_positions = []
    bead_flags = [0] * n
    for _ in range(beads):
        start = int(rng.integers(0, n - 20))
        bead_positions.append(start)
        for j in range(start, start + 12):
            bead_flags[j] = 1
            bins[j] += 40
    bins = np.minimum(bins, 65535)
    defects = {"beadPositions": bead_positions, "beadFlags": bead_flags if beads else [],
               "phaseDistPositions": [], "phaseDistFlags": []}
    return [int(x) for x in bins], defects


CASES = [
    # name, seed, bins, lambda, events, event mean, params, extras
    ("dim_background", 11, 1000, 3.0, 25, 60.0,
     {"NumOfSigma": 6.0, "BaselineNoise": 0.0, "MinimumNumBins": 500, "irq": 1.5,
      "NormalizeWellScanTimeInSeconds": 1, "AnalysisBinTime": 40}, {}),
    ("baseline_and_beads", 12, 2500, 12.0, 40, 120.0,
     {"NumOfSigma": 5.0, "BaselineNoise": 4.0, "MinimumNumBins": 500, "irq": 2.0,
      "NormalizeWellScanTimeInSeconds": 1, "AnalysisBinTime": 40}, {"beads": 3}),
    ("sparse_background", 13, 5000, 0.8, 60, 30.0,
     {"NumOfSigma": 6.0, "BaselineNoise": 0.0, "MinimumNumBins": 500, "irq": 1.5,
      "NormalizeWellScanTimeInSeconds": 2, "AnalysisBinTime": 40}, {}),
    ("shorter_than_minimum", 14, 300, 5.0, 6, 50.0,
     {"NumOfSigma": 6.0, "BaselineNoise": 0.0, "MinimumNumBins": 500, "irq": 1.5,
      "NormalizeWellScanTimeInSeconds": 1, "AnalysisBinTime": 10}, {}),
    ("bright_background", 15, 1500, 1000.0, 10, 3000.0,
     {"NumOfSigma": 6.0, "BaselineNoise": 0.0, "MinimumNumBins": 500, "irq": 1.5,
      "NormalizeWellScanTimeInSeconds": 1, "AnalysisBinTime": 40}, {}),
    ("bright_start", 16, 4000, 30.0, 30, 300.0,
     {"NumOfSigma": 6.0, "BaselineNoise": 2.0, "MinimumNumBins": 500, "irq": 1.0,
      "NormalizeWellScanTimeInSeconds": 1, "AnalysisBinTime": 40},
     {"burst": 50, "burst_value": 200}),
]

LEVEL_STRIDE = 7


def estimator_cases():
    out = []
    for name, seed, n, lam, events, event_mean, p, extras in CASES:
        bins, defects = make_series(seed, n, lam, events, event_mean, extras.get("burst", 0),
                                    extras.get("burst_value", 0), extras.get("beads", 0))
        case = {"name": name, "params": p, "bins": bins, "defects": defects, "levelStride": LEVEL_STRIDE}

        level, levels = brantix(bins, p["MinimumNumBins"])
        case["brantix"] = {"noiseLevel": level, "noiseLevels": levels[::LEVEL_STRIDE]}
        level, levels = brantix_modified(bins)
        case["brantixModified"] = {"noiseLevel": level, "noiseLevels": levels[::LEVEL_STRIDE]}
        level, sd, spike = fast_fence(bins, p["irq"], -1.0)
        case["fast"] = {"noiseLevel": level, "noiseSD": sd, "spikeMean": spike}
        level, sd = tracker_with_spread(bins, p["NumOfSigma"])
        case["nivo"] = {"noiseLevel": level, "noiseSD": sd}
        level, sd, iterations, skew, weight = robust(bins, p["NumOfSigma"])
        case["robust"] = {"noiseLevel": level, "noiseSD": sd, "iterations": iterations,
                          "skewness": skew, "weight": weight}
        level, sd, iterations = poisson_estimate(bins)
        case["poisson"] = {"noiseLevel": level, "noiseSD": sd, "iterations": iterations}

        noise = lam
        levels = noise_list(n - 3, lam * 0.9, lam * 0.2)
        case["noiseList"] = {"count": n - 3, "base": lam * 0.9, "amplitude": lam * 0.2, "noise": noise}
        case["detectDEp"] = detect_dep(bins, p["AnalysisBinTime"], levels, noise, p)
        clean = [j for j in range(n) if not is_defect(j, defects)]
        levels_clean = noise_list(len(clean), lam * 0.9, lam * 0.2)
        case["noiseListClean"] = {"count": len(clean), "base": lam * 0.9, "amplitude": lam * 0.2}
        r = detect_dep_epp_levels(bins, defects, levels_clean, noise, p)
        r["thresholds"] = r["thresholds"][::LEVEL_STRIDE]
        case["detectDEpEPpLevels"] = r
        case["detectDEpEPpScalar"] = detect_dep_epp_scalar(bins, defects, noise, p)
        out.append(case)
    return out


def poisson_reference():
    lambdas = [2.5, 3.7, 10.0, 30.0, 99.5, 250.25, 744.0, 746.0, 1000.0, 1733.3, 2500.0, 4096.5, 5000.0]
    sums = []
    for lam in lambdas:
        root = math.sqrt(lam)
        ks = sorted({max(1, int(round(lam + f * root))) for f in (-5, -3, -1.5, -0.5, 0, 0.5, 1.5, 3, 5)})
        for k in ks:
            sums.append({"lambda": lam, "k": k, "value": poisson_sum_from_one(lam, k)})
    quantile_lambdas = sorted(set([2.5, 2.75, 3.0, 3.7, 4.2, 5.0, 7.5, 10.0, 12.34, 20.0, 30.0, 47.0, 64.5,
                                   100.0, 150.0, 222.2, 400.0, 745.5, 1000.0, 1500.0, 2222.0, 3000.0,
                                   4000.0, 4999.5, 5000.0]
                                  + [round(float(x), 4) for x in np.geomspace(2.5, 5000.0, 40)]))
    quantiles = []
    for lam in quantile_lambdas:
        k = 1
        # smallest k whose P(1 <= X <= k) exceeds 0.88
        k = int(poisson.ppf(0.5, lam))
        while poisson_sum_from_one(lam, k) > 0.88 and k > 1:
            k -= 1
        while poisson_sum_from_one(lam, k) <= 0.88:
            k += 1
        quantiles.append({"lambda": lam, "k": k})
    return {"sums": sums, "quantiles": quantiles}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "data", "peakwise")
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "poisson_reference.json"), "w") as f:
        json.dump(poisson_reference(), f, indent=1)
        f.write("\n")
    with open(os.path.join(out_dir, "estimator_reference.json"), "w") as f:
        json.dump({"cases": estimator_cases()}, f, separators=(",", ":"))
        f.write("\n")


if __name__ == "__main__":
    main()
