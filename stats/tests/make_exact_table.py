#!/usr/bin/env python3
"""Writes the reference table of exact tails and critical values (stats/tests/exact_table.txt).

Every value is computed with mpmath at 60 significant digits, at the statistic's exact double
value, and written with 17 significant digits. The table is committed: the test reads it and needs
no mpmath. Run again (python3 with mpmath) only to change the cases.

Lines, separated by blanks:
  tail <kind> <m> <n> <two-tailed 0|1> <statistic> <p>
  critical <kind> <m> <n> <two-tailed 0|1> <alpha> <statistic>
Kinds: normal, t, chi2, f; t and chi2 take their degrees of freedom in m, as the calculator's
numerator field holds them. The tail is the one the calculator counts: upper for a statistic of 0
or more, lower for a negative one (normal and t), doubled when two-tailed.
"""
import sys

import mpmath as mp

mp.mp.dps = 60
SMALLEST = mp.mpf("1e-300")


def upper(kind, x, m, n):
    x = mp.mpf(x)
    if kind == "normal":
        return mp.erfc(x / mp.sqrt(2)) / 2
    if kind == "t":
        if x < 0:
            return 1 - upper(kind, -x, m, n)
        return mp.betainc(mp.mpf(m) / 2, mp.mpf(1) / 2, 0, m / (m + x * x), regularized=True) / 2
    if kind == "chi2":
        return mp.gammainc(mp.mpf(m) / 2, x / 2, mp.inf, regularized=True)
    if kind == "f":
        return mp.betainc(mp.mpf(n) / 2, mp.mpf(m) / 2, 0, n / (n + m * x), regularized=True)
    raise ValueError(kind)


def lower(kind, x, m, n):
    # Normal and t are symmetric: P(X < x) = P(X > -x), with no cancellation.
    return upper(kind, -mp.mpf(x), m, n)


def type_one_error(kind, x, m, n, two):
    p = lower(kind, x, m, n) if x < 0 else upper(kind, x, m, n)
    if two:
        p = min(2 * p, mp.mpf(1))
    return p


def critical(kind, alpha, m, n, two):
    target = mp.mpf(alpha) / (2 if two else 1)
    # The tail falls as the statistic grows: bisect in the logarithm of the statistic, then
    # polish with the secant method.
    lo, hi = mp.mpf("1e-8"), mp.mpf(1)
    while upper(kind, hi, m, n) > target:
        lo, hi = hi, hi * 2
    for _ in range(60):
        mid = mp.sqrt(lo * hi)
        if upper(kind, mid, m, n) > target:
            lo = mid
        else:
            hi = mid
    return mp.findroot(lambda x: upper(kind, x, m, n) - target, (lo, hi), solver="anderson")


def g(value):
    return mp.nstr(value, 17, min_fixed=1, max_fixed=0)


def main(path):
    dofs = [1, 2, 3, 4, 5, 7, 10, 15, 30, 50, 100, 250, 500, 999]
    pairs = [(m, n) for m in (1, 2, 3, 5, 10, 30, 999) for n in (1, 2, 4, 7, 30, 100, 999)]
    lines = []

    def tails(kind, m, n, statistics, two_tailed):
        for x in statistics:
            for two in two_tailed:
                p = type_one_error(kind, x, m, n, two)
                if p >= SMALLEST:
                    lines.append(f"tail {kind} {m} {n} {int(two)} {x!r} {g(p)}")

    normal_x = [0.0, 0.25, 1.0, 1.959963984540054, 3.0, 5.5, 8.0, 12.0, 20.0, 27.5, 33.0, 37.0]
    tails("normal", 0, 0, normal_x + [-x for x in normal_x[1:]], (False, True))
    t_x = [0.0, 0.5, 1.0, 2.0, 3.5, 6.0, 10.0, 30.0, 100.0, 1e3, 1e5, 1e8, 1e15, 1e30, 1e60,
           1e100, 1e150, 1e250, 1e299]
    for n in dofs:
        tails("t", n, 0, t_x + [-x for x in t_x[1:6]], (False, True))
    for n in dofs:
        chi_x = [0.0, 1e-6, 0.1 * n, 0.5 * n, 1.0 * n, n + 3 * (2 * n) ** 0.5, 2.0 * n, 5.0 * n,
                 20.0 * n + 50, 100.0 * n + 200, 300.0 * n + 600, 1200.0, 1350.0]
        tails("chi2", n, 0, chi_x, (False,))
    f_x = [0.0, 0.01, 0.5, 1.0, 2.0, 5.0, 20.0, 100.0, 1e3, 1e5, 1e10, 1e20, 1e40, 1e80, 1e150,
           1e300]
    for m, n in pairs:
        tails("f", m, n, f_x, (False,))

    for alpha in ("0.1", "0.05", "0.01", "0.001"):
        for two in (False, True):
            lines.append(f"critical normal 0 0 {int(two)} {alpha} {g(critical('normal', alpha, 0, 0, two))}")
            for n in dofs:
                lines.append(f"critical t {n} 0 {int(two)} {alpha} {g(critical('t', alpha, n, 0, two))}")
        for n in dofs:
            lines.append(f"critical chi2 {n} 0 0 {alpha} {g(critical('chi2', alpha, n, 0, False))}")
        for m, n in pairs:
            lines.append(f"critical f {m} {n} 0 {alpha} {g(critical('f', alpha, m, n, False))}")

    with open(path, "w") as out:
        out.write("# Made by stats/tests/make_exact_table.py with mpmath at 60 digits; see there.\n")
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "stats/tests/exact_table.txt")
