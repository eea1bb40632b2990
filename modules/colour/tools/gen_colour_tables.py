#!/usr/bin/env python3
"""Writes colour_tables.cpp: the built-in tables of the colour library.

Sources:
- colord-data (folder given as first argument, default /usr/share/colord): the 5-nm
  colour-matching functions of both observers, the daylight components S0, S1, S2, the
  illuminants A, B, C, D55 and D65.
- The CSV files beside this script (folder given as second argument, default ./data): the
  1-nm colour-matching functions of both observers, the test-colour samples 1 to 14 and the
  775 and 780 nm rows of illuminant B.

Tables:
- 5-nm observers: colord-data's numbers as written (doubles).
- 1-nm observers: the CSV numbers as written, as float literals (the compiler picks each
  value's nearest single-precision number).
- Spectrum locus, 380 to 700 nm at 1 nm: x = X / (X + Y + Z), y = Y / (X + Y + Z) of the
  1-nm CSV numbers, computed in decimal and rounded half up to five decimals.
- Isotemperature lines, 65 per observer, line i at 10 i mired: u, v of the Planckian
  radiator (c2 = 1.4388e7 nm K) summed over the 471 rows of the 1-nm CSV tables at double
  precision, and t = -dv/du, from the analytic derivative of the radiator by mired (line 0
  is the limit of infinite temperature, where the radiator is lambda^-4); u and v rounded to
  six decimals, t to six significant digits.
- Standard illuminants on 380 to 780 nm at 5 nm, two decimals (half up): A, C, D55, D65 as
  colord-data's values times 100; B as colord-data's values times 100 up to 770 nm and the
  CSV rows at 775 and 780 nm; D50 and D75 as S0 + M1 S1 + M2 S2 at 5000 K and 7500 K
  times 1.4388 / 1.4380, with M1 and M2 rounded (half up) to three decimals.
- Test-colour samples on 380 to 780 nm at 5 nm: samples 1 to 14 from the CSV (three
  decimals), sample 15 the fixed list below.

Usage: gen_colour_tables.py [colord folder] [csv folder] > ../colorimetry/colour_tables.cpp
"""
import csv
import math
import os
import sys
from decimal import Decimal, ROUND_HALF_UP, getcontext

getcontext().prec = 50
HERE = os.path.dirname(os.path.abspath(__file__))
COLORD = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/colord"
DATA = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "data")
C2 = 1.4388e7

SAMPLE15 = """0.131 0.139 0.147 0.153 0.158 0.162 0.164 0.167 0.17 0.175 0.182 0.192 0.203 0.212
0.221 0.229 0.236 0.243 0.249 0.254 0.259 0.264 0.269 0.276 0.284 0.291 0.296 0.298 0.296 0.289
0.282 0.276 0.274 0.276 0.281 0.286 0.291 0.289 0.286 0.28 0.285 0.314 0.354 0.398 0.44 0.47
0.494 0.511 0.524 0.535 0.544 0.552 0.559 0.565 0.571 0.576 0.581 0.586 0.59 0.594 0.599 0.603
0.606 0.61 0.612 0.614 0.616 0.616 0.616 0.616 0.615 0.613 0.612 0.61 0.609 0.608 0.607 0.607
0.609 0.61 0.611""".split()


def colord_sets(path):
    """The data rows of a colord IT8 file as lists of strings, with the start and end nm."""
    lines = [l.rstrip("\n") for l in open(path)]
    start = float(next(l.split()[1] for l in lines if l.startswith("SPECTRAL_START_NM")))
    end = float(next(l.split()[1] for l in lines if l.startswith("SPECTRAL_END_NM")))
    i = lines.index("BEGIN_DATA")
    rows = []
    for l in lines[i + 1:]:
        if l.strip() == "END_DATA":
            break
        if l.strip():
            rows.append(l.split())
    return start, end, rows


def colord_at(path, nm):
    """The value of a one-set colord spectrum at a wavelength, as a string."""
    start, end, rows = colord_sets(path)
    step = (end - start) / (len(rows[0]) - 1)
    return rows[0][int(round((nm - start) / step))]


def read_csv(name):
    with open(os.path.join(DATA, name)) as f:
        r = csv.reader(f)
        next(r)
        return [row for row in r]


def round_half_up(value, places):
    return Decimal(value).quantize(Decimal(1).scaleb(-places), rounding=ROUND_HALF_UP)


def fmt_fixed(d):
    """A decimal as a C literal without superfluous zeros."""
    t = format(d.normalize(), "f")
    return t if "." in t else t + ".0"


def float_literal(text):
    return (text if any(c in text for c in ".eE") else text + ".0") + "f"


def cmf5(observer):
    name = {0: "CIE1931-2deg-XYZ.cmf", 1: "CIE1964-10deg-XYZ.cmf"}[observer]
    start, end, rows = colord_sets(os.path.join(COLORD, "cmf", name))
    assert start == 360 and end == 830 and len(rows) == 3 and all(len(r) == 95 for r in rows)
    return [(rows[0][k], rows[1][k], rows[2][k]) for k in range(95)]


def cmf1(observer):
    rows = read_csv({0: "cie1931_2deg_1nm.csv", 1: "cie1964_10deg_1nm.csv"}[observer])
    assert len(rows) == 471 and [int(r[0]) for r in rows] == list(range(360, 831))
    return [(r[1], r[2], r[3]) for r in rows]


def locus(observer):
    out = []
    for x, y, z in cmf1(observer)[20:341]:
        s = Decimal(x) + Decimal(y) + Decimal(z)
        out.append((round_half_up(Decimal(x) / s, 5), round_half_up(Decimal(y) / s, 5)))
    return out


def isotemperature(observer):
    table = [(float(x), float(y), float(z)) for x, y, z in cmf1(observer)]
    out = []
    for i in range(65):
        mired = 10.0 * i
        X = Y = Z = dX = dY = dZ = 0.0
        for k, (xb, yb, zb) in enumerate(table):
            nm = 360.0 + k
            a = C2 * mired / (1e6 * nm)
            if a < 1e-6:
                h, dh = 1.0 - a / 2, -0.5 + a / 6
            else:
                e = math.expm1(a)
                h = a / e
                dh = (e - a * (e + 1.0)) / (e * e)
            g = nm ** -4 * h
            dg = nm ** -4 * dh * C2 / (1e6 * nm)
            X += g * xb
            Y += g * yb
            Z += g * zb
            dX += dg * xb
            dY += dg * yb
            dZ += dg * zb
        D = X + 15 * Y + 3 * Z
        dD = dX + 15 * dY + 3 * dZ
        u, v = 4 * X / D, 6 * Y / D
        du = 4 * (dX * D - X * dD) / (D * D)
        dv = 6 * (dY * D - Y * dD) / (D * D)
        out.append(("%.6f" % u, "%.6f" % v, "%.6g" % (-dv / du)))
    return out


def daylight():
    start, end, rows = colord_sets(os.path.join(COLORD, "ref", "CIE-1986-daylight-SPD.cmf"))
    assert start == 300 and end == 830 and len(rows) == 3 and all(len(r) == 107 for r in rows)
    return [(rows[0][r], rows[1][r], rows[2][r]) for r in range(107)]


def d_illuminant(nominal):
    t = nominal * 1.4388 / 1.4380
    if t <= 7000:
        xd = -4.607e9 / t ** 3 + 2.9678e6 / t ** 2 + 99.11 / t + 0.244063
    else:
        xd = -2.0064e9 / t ** 3 + 1.9018e6 / t ** 2 + 247.48 / t + 0.23704
    yd = -3.0 * xd * xd + 2.87 * xd - 0.275
    m = 0.0241 + 0.2562 * xd - 0.7341 * yd
    m1 = round_half_up(repr((-1.3515 - 1.7703 * xd + 5.9114 * yd) / m), 3)
    m2 = round_half_up(repr((0.03 - 31.4424 * xd + 30.0717 * yd) / m), 3)
    s = daylight()
    out = []
    for nm in range(380, 781, 5):
        s0, s1, s2 = (Decimal(v) for v in s[(nm - 300) // 5])
        out.append(round_half_up(s0 + m1 * s1 + m2 * s2, 2))
    return out


def colord_illuminant(name):
    path = os.path.join(COLORD, "illuminant", name)
    return [round_half_up(Decimal(colord_at(path, nm)) * 100, 2) for nm in range(380, 781, 5)]


def illuminant_b():
    path = os.path.join(COLORD, "illuminant", "CIE-B.sp")
    tail = {int(r[0]): Decimal(r[1]) for r in read_csv("illuminant_b_tail.csv")}
    out = []
    for nm in range(380, 781, 5):
        v = tail[nm] if nm in tail else Decimal(colord_at(path, nm)) * 100
        out.append(round_half_up(v, 2))
    return out


def illuminants():
    cols = [colord_illuminant("CIE-A.sp"), illuminant_b(), colord_illuminant("CIE-C.sp"),
            d_illuminant(5000), colord_illuminant("CIE-D55.sp"), colord_illuminant("CIE-D65.sp"),
            d_illuminant(7500)]
    return [[c[j] for c in cols] for j in range(81)]


def samples():
    rows = read_csv("cie13_3_tcs_5nm.csv")
    assert len(rows) == 95 and len(SAMPLE15) == 81
    out = []
    for j in range(81):
        r = rows[j + 4]
        assert int(r[0]) == 380 + 5 * j
        out.append(r[1:15] + [SAMPLE15[j]])
    return out


def main():
    p = print
    p("// Generated by tools/gen_colour_tables.py from colord-data and tools/data; do not edit.")
    p('#include "colour_tables.h"\n')
    p("namespace orvex::colour::tables {\n")
    p("const CmfRow kCmf5nm[2][95] = {")
    for o in (0, 1):
        p("    {")
        for k, (x, y, z) in enumerate(cmf5(o)):
            p("        {%s, %s, %s},  // %d nm" % (x, y, z, 360 + 5 * k))
        p("    },")
    p("};\n")
    p("const CmfRowF kCmf1nm[2][471] = {")
    for o in (0, 1):
        p("    {")
        for k, (x, y, z) in enumerate(cmf1(o)):
            p("        {%s, %s, %s},  // %d nm" % (float_literal(x), float_literal(y),
                                               float_literal(z), 360 + k))
        p("    },")
    p("};\n")
    p("const LocusPoint kLocus[2][321] = {")
    for o in (0, 1):
        p("    {")
        for k, (x, y) in enumerate(locus(o)):
            p("        {%s, %s},  // %d nm" % (fmt_fixed(x), fmt_fixed(y), 380 + k))
        p("    },")
    p("};\n")
    iso = [isotemperature(0), isotemperature(1)]
    for col, name in enumerate(("kIsoU", "kIsoV", "kIsoT")):
        p("const double %s[2][65] = {" % name)
        for o in (0, 1):
            p("    {")
            for i in range(0, 65, 5):
                p("        " + " ".join(v[col] + "," for v in iso[o][i:i + 5]))
            p("    },")
        p("};\n")
    p("const DaylightRow kDaylight[107] = {")
    for r, (s0, s1, s2) in enumerate(daylight()):
        p("    {%s, %s, %s},  // %d nm" % (s0, s1, s2, 300 + 5 * r))
    p("};\n")
    p("const double kStandardIlluminants[81][7] = {")
    for j, row in enumerate(illuminants()):
        p("    {%s},  // %d nm" % (", ".join(fmt_fixed(v) for v in row), 380 + 5 * j))
    p("};\n")
    p("const double kTestSamples[81][15] = {")
    for j, row in enumerate(samples()):
        p("    {%s},  // %d nm" % (", ".join(row), 380 + 5 * j))
    p("};\n")
    p("}  // namespace orvex::colour::tables")


main()
