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

pipeline_reference.json
    Plain-loop transcriptions of the multiscale (1-ms window) defect
    detector's thresholds, flags and defect score on seeded series, and of the
    least-squares weighting that combines per-scale signals.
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


# ---- multiscale defects -----------------------------------------------------

def summary_float(values):
    s = sorted(values)
    n = len(s)
    mean = sum(values) / n
    sq = 0.0
    for x in values:
        sq += (x - mean) ** 2
    stdev = math.sqrt(sq / (n - 1)) if n > 1 else float("nan")
    median = (s[n // 2] + s[(n - 1) // 2]) * 0.5
    return {"mean": mean, "stdev": stdev, "median": median, "q1": s[n // 4], "q3": s[(3 * n) // 4]}


def local_filter(values, half, gain, noise_variance):
    n = len(values)
    ext = [values[0]] * half + list(values) + [values[-1]] * half
    out = []
    for j in range(n):
        window = ext[j:j + 2 * half + 1]
        mu = sum(window) / (2 * half + 1.0)
        var = 0.0
        for e in window:
            var += (e - mu) ** 2
        var /= (2 * half + 1.0)
        g = gain if gain >= 0 else var / (var + noise_variance + 1e-7)
        out.append((values[j] - mu) * g + mu)
    return out


def skewness_of(values):
    n = len(values)
    if n == 0:
        return float("nan")
    mean = sum(values) / n
    sq = 0.0
    cu = 0.0
    for x in values:
        sq += (x - mean) ** 2
        cu += (x - mean) ** 3
    try:
        sd = math.sqrt(sq / (n - 1))
        return mean, sd, cu / (n * sd ** 3)
    except (ZeroDivisionError, ValueError):
        return mean, float("nan"), float("nan")


def multiscale_defects(bins, bin_time, report_time, coefs, half, gain, sigmas):
    k = 1000 // bin_time
    m = len(bins) // k
    sums = [sum(bins[j * k:(j + 1) * k]) for j in range(m)]
    mean, sd, skew = skewness_of(sums)
    if not skew >= 0:  # negative or not a number counts as no skew
        skew = 0.0
    y = local_filter(sums, half, gain, sd * sd)
    s = summary_float(y)
    a, b, c, d = coefs
    adj = d + (a - d) / (1.0 + (skew / c) ** b)
    molecule = math.sqrt((s["mean"] + s["q3"]) * 0.5) * sigmas + s["median"]
    low = s["q1"] + sigmas * math.sqrt(s["q1"])
    spread = s["q3"] + adj * (s["q3"] - s["q1"])
    adaptive = spread
    if s["q3"] > low and skew > 5 and spread > 3 * low:
        adaptive = 0.8 * low + 0.2 * s["q3"]
    elif 1 <= skew < 1.5 and low > spread:
        adaptive = (2.5 - skew) * low
    elif skew < 1 and low > spread:
        adaptive = (2 - skew) * low
    final = max(adaptive, molecule)
    per_window = 1000 // report_time
    positions = []
    clean = []
    for j in range(m):
        if y[j] > final:
            positions.extend(j * per_window + i for i in range(per_window))
        else:
            clean.append(sums[j])
    _, _, clean_skew = skewness_of(clean) if len(clean) > 1 else (0, 0, float("nan"))
    score = clean_skew if clean_skew > 0 else 0.0
    return {"positions": positions, "defectScore": score, "skewness": skew, "threshold": final,
            "reportBins": len(bins) // (report_time // bin_time)}


def msd_cases():
    out = []
    series = []
    settings = [
        {"coefs": [4.0, 3.0, 1.5, 25.0], "half": 5, "gain": -1.0, "sigmas": 6.0},
        {"coefs": [2.5, 1.5, 3.0, 6.0], "half": 3, "gain": 0.5, "sigmas": 5.0},
    ]
    specs = [
        # seed, bins, lambda, beads (start, length, factor), events
        (31, 30000, 0.5, [(12000, 400, 8.0)], 200),
        (32, 25050, 5.0, [(3000, 150, 5.0), (20000, 300, 12.0)], 50),
        (33, 20000, 2.0, [], 0),
        (34, 30000, 1.0, [(100, 2500, 15.0)], 900),
    ]
    for index, (seed, n, lam, beads, events) in enumerate(specs):
        rng = np.random.default_rng(seed)
        bins = rng.poisson(lam, n).astype(np.int64)
        for start, length, factor in beads:
            bins[start:start + length] += rng.poisson(lam * (factor - 1.0), length)
        if events:
            where = rng.choice(n, size=events, replace=False)
            bins[where] += rng.integers(5, 51, events)
        bins = [int(x) for x in np.minimum(bins, 65535)]
        series.append(bins)
        for setting_index, setting in enumerate(settings):
            r = multiscale_defects(bins, 10, 40, setting["coefs"], setting["half"], setting["gain"],
                                   setting["sigmas"])
            out.append({"name": "series%d_setting%d" % (index, setting_index), "setting": setting_index,
                        "series": index, **r})
    return {"settings": settings, "series": series, "cases": out}


def weighted_signal(scales, signals):
    n = min(len(scales), len(signals))
    if n < 5:
        chosen = [0, 1, 2]
    else:
        order = sorted(range(n), key=lambda i: (signals[i], i))  # equal signals: the later one is larger
        chosen = sorted(order[-3:], key=lambda i: scales[i])
    x = [float(scales[i]) for i in chosen]
    y = [signals[i] for i in chosen]
    mx = sum(x) / 3.0
    my = sum(y) / 3.0
    sxx = 0.0
    sxy = 0.0
    for xi, yi in zip(x, y):
        sxx += (xi - mx) ** 2
        sxy += (xi - mx) * (yi - my)
    slope = sxy / (sxx + 1e-7)
    intercept = my - slope * mx
    fitted = [slope * xi + intercept for xi in x]
    negative_lines = 0
    total = 0.0
    for f in fitted:
        total += f
        if total <= 0 or f < 0:
            negative_lines += 1
    signal = 0.0
    for f, yi in zip(fitted, y):
        w = 1.0 / 3.0 if total <= 0 else f / total
        signal += w * yi
    return {"signal": signal, "chosenScales": [scales[i] for i in chosen], "negativeLines": negative_lines}


def weighting_cases():
    rows = [
        ("three scales", [20, 40, 80], [120.5, 131.25, 118.0]),
        ("four scales use the first three", [20, 40, 80, 160], [10.0, 12.0, 11.0, 500.0]),
        ("five scales, three largest", [20, 40, 80, 160, 320], [300.0, 340.5, 362.25, 351.0, 298.0]),
        ("five scales, tie goes to the later", [20, 40, 80, 160, 320], [60.0, 70.0, 80.0, 60.0, 10.0]),
        ("three zero signals", [20, 40, 80], [0.0, 0.0, 0.0]),
        ("falling fit", [20, 40, 80], [30.0, 5.0, -40.0]),
        ("unordered scales", [160, 20, 80, 40, 320], [9.5, 14.0, 11.0, 13.5, 2.0]),
    ]
    return [{"name": name, "scales": scales, "signals": signals, **weighted_signal(scales, signals)}
            for name, scales, signals in rows]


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
    with open(os.path.join(out_dir, "pipeline_reference.json"), "w") as f:
        json.dump({"multiscaleDefects": msd_cases(), "weighting": weighting_cases()}, f, separators=(",", ":"))
        f.write("\n")


if __name__ == "__main__":
    main()
