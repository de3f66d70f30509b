#!/usr/bin/env python3
"""Prints the cells of an .xlsx workbook as JSON:
{"sheets": [{"name", "frozen", "cells": {"B2": value}, "marked": {"B2": "FFD8F0D0"}}]}.

Numbers stay numbers, shared and inline strings become texts; "frozen" is the top-left cell of the
scrolling part when the sheet freezes panes; "marked" holds the cells in bold on a coloured fill, with
the colour. Only the standard library: the workbook is a zip of XML.
"""
import json
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}
REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"


def text_of(node):
    return "".join(t.text or "" for t in node.iter("{%s}t" % NS["m"]))


def main(path):
    with zipfile.ZipFile(path) as z:
        shared = []
        if "xl/sharedStrings.xml" in z.namelist():
            root = ET.fromstring(z.read("xl/sharedStrings.xml"))
            shared = [text_of(si) for si in root.findall("m:si", NS)]
        # The cell formats that are bold on a solid fill: their index and the fill's colour.
        marked_styles = {}
        if "xl/styles.xml" in z.namelist():
            styles = ET.fromstring(z.read("xl/styles.xml"))
            fonts = [f.find("m:b", NS) is not None for f in styles.findall("m:fonts/m:font", NS)]
            fills = []
            for f in styles.findall("m:fills/m:fill", NS):
                pattern = f.find("m:patternFill", NS)
                colour = pattern.find("m:fgColor", NS) if pattern is not None else None
                solid = pattern is not None and pattern.get("patternType") == "solid"
                fills.append(colour.get("rgb") if solid and colour is not None else None)
            for i, xf in enumerate(styles.findall("m:cellXfs/m:xf", NS)):
                bold = fonts[int(xf.get("fontId", "0"))]
                fill = fills[int(xf.get("fillId", "0"))]
                if bold and fill:
                    marked_styles[str(i)] = fill
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        targets = {r.get("Id"): r.get("Target") for r in rels}
        book = ET.fromstring(z.read("xl/workbook.xml"))
        sheets = []
        for s in book.find("m:sheets", NS):
            target = targets[s.get(REL)]
            name = "xl/" + target.lstrip("/").removeprefix("xl/")
            root = ET.fromstring(z.read(name))
            pane = root.find("m:sheetViews/m:sheetView/m:pane", NS)
            cells = {}
            marked = {}
            for c in root.iter("{%s}c" % NS["m"]):
                if c.get("s") in marked_styles:
                    marked[c.get("r")] = marked_styles[c.get("s")]
                kind = c.get("t")
                v = c.find("m:v", NS)
                if kind == "s":
                    cells[c.get("r")] = shared[int(v.text)]
                elif kind == "inlineStr":
                    cells[c.get("r")] = text_of(c)
                elif kind == "str":
                    cells[c.get("r")] = v.text if v is not None else ""
                elif v is not None:
                    cells[c.get("r")] = float(v.text)
            sheets.append({"name": s.get("name"),
                           "frozen": pane.get("topLeftCell") if pane is not None and pane.get("state") == "frozen" else None,
                           "cells": cells,
                           "marked": marked})
    json.dump({"sheets": sheets}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
