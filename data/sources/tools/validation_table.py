#!/usr/bin/env python3
"""The table and chart of the user guide's chapter "How close are the figures to real plants"
(docs/user-guide.html, between the markers validation-table-begin and validation-table-end), made
from the output of fermalux-cli validate. Run after a change of the validation set or the cost basis:
python3 data/sources/tools/validation_table.py [CLI] > fragment.html
"""
import html
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def bar(ratio):
    """A bar of the ratio on a scale 0-2 (longer bars end at 2), green inside 0.6-1.6."""
    width = max(1, min(100, round(ratio * 50)))
    colour = "#6a9a3a" if 0.6 <= ratio <= 1.6 else "#c0504d"
    return (f'<table width="100%" cellspacing="0" cellpadding="0" style="border:none"><tr>'
            f'<td width="{width}%" bgcolor="{colour}" style="border:none">&nbsp;</td>'
            f'<td style="border:none"></td></tr></table>')


def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "dev", "bin", "fermalux-cli")
    data = json.loads(subprocess.run([cli, "validate", "--format", "json"], capture_output=True, text=True,
                                     check=True).stdout)
    out = ['<table>', '<tr><th>Plant</th><th>Country</th><th>kWe</th><th>Published, EUR of 2025</th>'
           '<th>Calculated</th><th>Ratio</th><th>0 &#8212; 1 &#8212; 2</th></tr>']
    for p in data["plants"]:
        inv = p["figures"].get("investment")
        if not inv or inv["ratio"] is None:
            continue
        note = f' <sup>{html.escape("*")}</sup>' if p["reason"] else ""
        out.append(f'<tr><td>{html.escape(p["plant"])}{note}</td><td>{p["country"]}</td>'
                   f'<td>{p["kWe"]:.0f}</td><td>{inv["published_at_cost_year"]:,.0f}</td>'
                   f'<td>{inv["computed"]:,.0f}</td><td>{inv["ratio"]:.2f}</td><td>{bar(inv["ratio"])}</td></tr>')
    out.append('</table>')
    out.append('<p>Median and range of the investment ratio per size class:</p>')
    out.append('<table><tr><th>Size class</th><th>Plants</th><th>Median</th><th>Lowest</th><th>Highest</th></tr>')
    for s in data["summary"]:
        if s["quantity"] == "investment":
            out.append(f'<tr><td>{s["size_class"]}</td><td>{s["count"]}</td><td>{s["median"]:.2f}</td>'
                       f'<td>{s["low"]:.2f}</td><td>{s["high"]:.2f}</td></tr>')
    out.append('</table>')
    print("\n".join(out))


if __name__ == "__main__":
    main()
