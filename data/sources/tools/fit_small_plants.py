#!/usr/bin/env python3
"""Calibration of the cost basis of the 2025 templates on the validation set (documentation of the
rows AdminVars.AdmPERInflation of data/sources/prices/* 2025.csv and AdmSmallPlantLimit,
AdmSmallPlantFactor and AdmSmallPlantExponent of data/sources/templates/* 2025 project template.csv;
not run by the build).

1. Yearly cost increase 2011-2025: the rate that brings the investment price index of
   data/validation/cost-index.csv from 2011 to 2025 in 14 equal steps. European templates take the
   blend (60 % Destatis construction prices, 40 % CEPCI); the US template the CEPCI alone.
2. Size curve: every plant of data/validation/plants.csv with a published investment and no
   reason to stand apart is calculated with the small-plant correction switched off
   (AdmSmallPlantLimit 0). The factor each plant would need is published / calculated. The curve
   factor = (P / limit)^exponent meets the cost curves at limit = 500 kW, the size of the plants
   they were fitted on; the exponent is the least-squares fit of ln(factor) against ln(P / limit)
   over the plants below the limit. Below the smallest plant of the set the curve is not
   extrapolated: the floor AdmSmallPlantFactor is the curve's value there.

Run from the source tree after a build: python3 data/sources/tools/fit_small_plants.py [CLI]
(CLI: the built fermalux-cli, default build/dev/bin/fermalux-cli). Plain python, no numpy.
"""
import csv
import json
import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
VALIDATION = os.path.join(ROOT, "data", "validation")


def rows(path):
    with open(path, encoding="utf-8") as f:
        return list(csv.DictReader(line for line in f if not line.startswith("#")))


def index_rates():
    ix = {int(r["year"]): r for r in rows(os.path.join(VALIDATION, "cost-index.csv"))}
    blend = (float(ix[2025]["index"]) / float(ix[2011]["index"])) ** (1 / 14) - 1
    cepci = (float(ix[2025]["cepci"]) / float(ix[2011]["cepci"])) ** (1 / 14) - 1
    return blend * 100, cepci * 100


def uncorrected_ratios(cli):
    """Each plant calculated without the small-plant correction: (id, installed kW, published/calculated)."""
    with open(os.path.join(VALIDATION, "plants.csv"), encoding="utf-8") as f:
        text = f.read()
    lines = text.split("\n")
    header_at = next(i for i, l in enumerate(lines) if l and not l.startswith("#"))
    table = list(csv.reader(lines[header_at:]))
    col = table[0].index("inputs")
    out = []
    for r in table[1:]:
        if not r:
            continue
        extra = "AdminVars.AdmSmallPlantLimit=0"
        r[col] = extra if not r[col] else r[col] + ";" + extra
        out.append(r)
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "plants.csv"), "w", encoding="utf-8", newline="") as f:
            csv.writer(f, lineterminator="\n").writerows([table[0]] + out)
        with open(os.path.join(VALIDATION, "cost-index.csv"), encoding="utf-8") as src:
            with open(os.path.join(tmp, "cost-index.csv"), "w", encoding="utf-8") as dst:
                dst.write(src.read())
        res = subprocess.run([cli, "validate", "--in", os.path.join(tmp, "plants.csv"), "--format", "json"],
                             capture_output=True, text=True, check=True)
    points = []
    for p in json.loads(res.stdout)["plants"]:
        inv = p["figures"].get("investment")
        if not inv or inv["ratio"] is None or p["reason"] or p["kind"] == "upgrading":
            continue
        points.append((p["id"], p["computed_kWe"], 1 / inv["ratio"]))
    return points


LIMIT_KW = 500


def fit(points):
    below = [(kw, f) for _, kw, f in points if kw < LIMIT_KW]
    e = sum(math.log(f) * math.log(kw / LIMIT_KW) for kw, f in below) / sum(
        math.log(kw / LIMIT_KW) ** 2 for kw, _ in below)
    floor = (min(kw for _, kw, _ in points) / LIMIT_KW) ** e
    return e, LIMIT_KW, floor


def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "dev", "bin", "fermalux-cli")
    blend, cepci = index_rates()
    print(f"AdmPERInflation: {blend:.2f} %/year (blend, European templates), {cepci:.2f} %/year (CEPCI, US)")
    points = uncorrected_ratios(cli)
    for pid, kw, f in sorted(points, key=lambda p: p[1]):
        print(f"  {pid:14s} {kw:6.0f} kW  factor needed {f:5.2f}")
    e, limit, floor = fit(points)
    print(f"size curve: factor = (P / {limit:.0f} kW)^{e:.3f}, not below {floor:.2f}")
    for kw in (10, 20, 50, 75, 100, 200, 500):
        print(f"  {kw:4d} kW: {max(floor, min(1, (kw / limit) ** e)):.2f}")


if __name__ == "__main__":
    main()
