#!/usr/bin/python3
"""Reference values for the library's Student-t functions, from SciPy.

Run by hand (python3 with numpy and scipy) from this folder; the build never
runs it. Writes one whitespace-separated table per function, values in full
double precision (repr).
"""
import numpy as np
from scipy import special, stats


def write(name, header, rows):
    with open(name, "w") as f:
        f.write("# " + header + "\n")
        for row in rows:
            f.write(" ".join(repr(float(v)) for v in row) + "\n")


# 0.975 quantile: every df of the similarity test's usual range, plus two large ones.
dfs = list(range(1, 61)) + [100, 1000]
write("t_quantile_0975.txt", "df t.ppf(0.975,df)",
      [(df, stats.t.ppf(0.975, df)) for df in dfs])

# Quantile/CDF grid: p across [0.001, 0.999], df 3..60. The CDF is evaluated
# at SciPy's own quantile, so the table also serves the CDF comparison.
ps = [0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.2, 0.3, 0.4, 0.45, 0.5,
      0.55, 0.6, 0.7, 0.8, 0.9, 0.95, 0.975, 0.99, 0.995, 0.9975, 0.999]
rows = []
for df in range(3, 61):
    for p in ps:
        t = stats.t.ppf(p, df)
        rows.append((p, df, t, stats.t.cdf(t, df)))
write("t_grid.txt", "p df t.ppf(p,df) t.cdf(t.ppf(p,df),df)", rows)

# ln Gamma: small arguments, the half-integers the t density needs (df up to
# 1000), and a log-spaced sweep.
xs = sorted(set([0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 10.0]
                + [k / 2.0 for k in range(1, 1002, 37)]
                + list(np.round(np.logspace(-3, 3, 61), 12))))
write("loggamma.txt", "x gammaln(x)", [(x, special.gammaln(x)) for x in xs])

# Regularised incomplete beta on the side where the continued fraction is
# used: x < (a + 1) / (a + b + 2). Pairs as the t CDF makes them (1/2 and df/2)
# and a few general moderate ones.
pairs = [(0.5, h) for h in (1.5, 2.0, 5.0, 15.0, 30.0)] \
    + [(h, 0.5) for h in (1.5, 2.0, 5.0, 15.0, 30.0)] \
    + [(1.0, 1.0), (2.0, 3.0), (3.0, 2.0), (0.7, 4.5), (7.5, 9.0), (10.0, 10.0)]
rows = []
for a, b in pairs:
    limit = (a + 1.0) / (a + b + 2.0)
    for frac in (0.01, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99):
        x = frac * limit
        rows.append((a, b, x, special.betainc(a, b, x)))
write("betainc.txt", "a b x betainc(a,b,x)", rows)

# Inverse error function over |y| <= 0.99.
ys = list(np.round(np.linspace(-0.99, 0.99, 45), 12)) + [-0.5, 1e-6, 0.3, 0.95]
write("erfinv.txt", "y erfinv(y)", [(y, special.erfinv(y)) for y in ys])
