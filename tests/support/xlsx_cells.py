#!/usr/bin/env python3
"""Prints the cells of an .xlsx workbook as JSON: {"sheets": [{"name", "frozen", "cells": {"B2": value}}]}.

Numbers stay numbers, shared and inline strings become texts; "frozen" is the top-left cell of the
scrolling part when the sheet freezes panes. Only the standard library: the workbook is a zip of XML.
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
            for c in root.iter("{%s}c" % NS["m"]):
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
                           "cells": cells})
    json.dump({"sheets": sheets}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
