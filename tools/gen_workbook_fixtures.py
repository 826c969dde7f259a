#!/usr/bin/python3
"""Writes the spreadsheet fixtures of tests/data/xl and the cells each holds.

Run by hand (needs python3-openpyxl and python3-xlwt); the outputs are
committed. Workbooks come from openpyxl and xlwt, and from packages written
here part by part where a feature must be exact (rich and inline text, cached
formula values, cells without references, style-only cells) or damaged on
purpose. expected.json lists, per fixture, the cells a reader must find: the
inputs below, never a reader's output.
"""
import datetime
import io
import json
import os
import struct
import sys
import zipfile
import zlib

import openpyxl
import xlwt

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "xl")

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
</Types>"""

ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="{target}"/>
</Relationships>"""

NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' \
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def package(sheets, shared=None, date1904=False, workbook_path="xl/workbook.xml", absolute_targets=False,
            extra=None, doctype=""):
    """A package from raw sheet XML bodies: [(name, sheetData inner XML)]."""
    folder = workbook_path.rsplit("/", 1)[0] + "/"
    files = {}
    files["[Content_Types].xml"] = CONTENT_TYPES
    files["_rels/.rels"] = ROOT_RELS.format(target=workbook_path)
    sheet_entries = []
    rels = []
    for i, (name, body) in enumerate(sheets, start=1):
        sheet_entries.append('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (name, i, i))
        target = ("/" + folder + "worksheets/sheet%d.xml" % i) if absolute_targets else "worksheets/sheet%d.xml" % i
        rels.append('<Relationship Id="rId%d" Type="%s/worksheet" Target="%s"/>' % (i, REL, target))
        files[folder + "worksheets/sheet%d.xml" % i] = (
            '<?xml version="1.0" encoding="UTF-8"?>%s<worksheet %s><dimension ref="A1:ZZ999"/>'
            "<sheetData>%s</sheetData></worksheet>" % (doctype, NS, body))
    if shared is not None:
        rels.append('<Relationship Id="rIdS" Type="%s/sharedStrings" Target="sharedStrings.xml"/>' % REL)
        files[folder + "sharedStrings.xml"] = (
            '<?xml version="1.0" encoding="UTF-8"?><sst %s count="%d">%s</sst>' % (NS, len(shared), "".join(shared)))
    files[folder + "_rels/" + workbook_path.rsplit("/", 1)[1] + ".rels"] = (
        '<?xml version="1.0" encoding="UTF-8"?><Relationships '
        'xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % "".join(rels))
    files[workbook_path] = (
        '<?xml version="1.0" encoding="UTF-8"?><workbook %s><workbookPr%s/><sheets>%s</sheets></workbook>'
        % (NS, ' date1904="1"' if date1904 else "", "".join(sheet_entries)))
    if extra:
        files.update(extra)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in files.items():
            z.writestr(name, text.encode("utf-8") if isinstance(text, str) else text)
    return buffer.getvalue()


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


expected = {}


def cell(row, col, kind, value):
    return {"row": row, "col": col, "type": kind, "value": value}


def expect(name, fmt, sheets, date1904=False):
    """sheets: [(sheet name, [cells], firstRow, lastRow, lastCol)]."""
    expected[name] = {
        "format": fmt,
        "date1904": date1904,
        "sheets": [{"name": s[0], "cells": s[1], "firstRow": s[2], "lastRow": s[3], "lastCol": s[4]}
                   for s in sheets],
    }


def hand_written():
    shared = [
        "<si><t>Analyte</t></si>",
        '<si><r><rPr><b/></rPr><t>Rich </t></r><r><t xml:space="preserve">text </t></r><r><t>runs</t></r></si>',
        "<si><t>IL-6 \u00b5g/mL</t><rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh></si>",
        "<si><t/></si>",
    ]
    body = (
        # A range that starts at C3; a style-only cell before it does not count.
        '<row r="2"><c r="B2" s="1"/></row>'
        '<row r="3"><c r="C3" t="s"><v>0</v></c><c r="D3" t="s"><v>1</v></c><c r="E3" t="s"><v>2</v></c></row>'
        '<row r="4"><c r="C4"><v>12.5</v></c><c r="D4" t="n"><v>-3E-2</v></c><c r="E4" t="b"><v>1</v></c>'
        '<c r="F4" t="b"><v>0</v></c></row>'
        '<row r="5"><c r="C5" t="inlineStr"><is><t>inline</t></is></c>'
        '<c r="D5" t="str"><f>"A"&amp;"B"</f><v>AB</v></c>'
        '<c r="E5"><f>1+2</f><v>3</v></c><c r="F5" t="e"><v>#N/A</v></c><c r="G5" t="e"><f>1/0</f><v>#DIV/0!</v></c></row>'
        # Cells without references follow the previous cell; a row without one
        # follows the previous row.
        '<row><c t="s"><v>3</v></c><c><v>7</v></c><c r="E6"><v>8</v></c><c><v>9</v></c></row>'
        '<row r="8" s="2" customFormat="1"><c r="H8" s="3"/></row>'
        '<row r="9"><c r="C9" s="4"><v>44515.659722222219</v></c></row>'
    )
    write("cells.xlsx", package([("Values", body)], shared))
    expect("cells.xlsx", "xlsx", [("Values", [
        cell(2, 2, "text", "Analyte"), cell(2, 3, "text", "Rich text runs"), cell(2, 4, "text", "IL-6 \u00b5g/mL"),
        cell(3, 2, "number", 12.5), cell(3, 3, "number", -0.03), cell(3, 4, "bool", True), cell(3, 5, "bool", False),
        cell(4, 2, "text", "inline"), cell(4, 3, "text", "AB"), cell(4, 4, "number", 3),
        cell(4, 5, "error", "#N/A"), cell(4, 6, "error", "#DIV/0!"),
        cell(5, 0, "text", ""), cell(5, 1, "number", 7), cell(5, 4, "number", 8), cell(5, 5, "number", 9),
        cell(8, 2, "number", 44515.659722222219),
    ], 2, 9, 7)])

    # Dates in both systems, with a workbook part in another folder and
    # absolute relationship targets.
    dates = '<row r="1"><c r="A1"><v>59</v></c><c r="B1"><v>61</v></c><c r="C1"><v>60</v></c><c r="D1"><v>1</v></c></row>'
    write("dates1900.xlsx", package([("Dates", dates)], workbook_path="book/main.xml", absolute_targets=True))
    expect("dates1900.xlsx", "xlsx", [("Dates", [cell(0, 0, "number", 59), cell(0, 1, "number", 61),
                                                  cell(0, 2, "number", 60), cell(0, 3, "number", 1)], 0, 1, 4)])
    serial1904 = 44515.659722222219 - 1462
    write("dates1904.xlsx", package([("Dates", '<row r="1"><c r="A1"><v>%r</v></c></row>' % serial1904)],
                                    date1904=True))
    expect("dates1904.xlsx", "xlsx", [("Dates", [cell(0, 0, "number", serial1904)], 0, 1, 1)], date1904=True)


def by_openpyxl():
    book = openpyxl.Workbook()
    first = book.active
    first.title = "Zweite \u00dcbersicht"
    first["A1"] = "Well"
    first["B1"] = "FI"
    first["A2"] = "A1"
    first["B2"] = 1234.5
    first["C2"] = True
    first["A3"] = datetime.datetime(2021, 11, 15, 15, 50)
    other = book.create_sheet("\u03bc-Sheet")
    other["D4"] = "x"
    book.create_sheet("Empty")
    buffer = io.BytesIO()
    book.save(buffer)
    write("openpyxl.xlsx", buffer.getvalue())
    expect("openpyxl.xlsx", "xlsx", [
        ("Zweite \u00dcbersicht", [cell(0, 0, "text", "Well"), cell(0, 1, "text", "FI"), cell(1, 0, "text", "A1"),
                                   cell(1, 1, "number", 1234.5), cell(1, 2, "bool", True),
                                   cell(2, 0, "number", 44515.659722222219)], 0, 3, 3),
        ("\u03bc-Sheet", [cell(3, 3, "text", "x")], 3, 4, 4),
        ("Empty", [], 0, 0, 0),
    ])


def by_xlwt():
    """The same content as openpyxl.xlsx in the binary format."""
    book = xlwt.Workbook(encoding="utf-8")
    first = book.add_sheet("Zweite \u00dcbersicht")
    first.write(0, 0, "Well")
    first.write(0, 1, "FI")
    first.write(1, 0, "A1")
    first.write(1, 1, 1234.5)
    first.write(1, 2, True)
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm")
    first.write(2, 0, datetime.datetime(2021, 11, 15, 15, 50), date_style)
    other = book.add_sheet("\u03bc-Sheet")
    other.write(3, 3, "x")
    book.add_sheet("Empty")
    buffer = io.BytesIO()
    book.save(buffer)
    write("xlwt.xls", buffer.getvalue())
    expected["xlwt.xls"] = dict(expected["openpyxl.xlsx"], format="xls")

    book = xlwt.Workbook()
    book.dates_1904 = True
    sheet = book.add_sheet("Dates")
    sheet.write(0, 0, datetime.datetime(2021, 11, 15, 15, 50), date_style)
    buffer = io.BytesIO()
    book.save(buffer)
    write("dates1904.xls", buffer.getvalue())
    expect("dates1904.xls", "xls", [("Dates", [cell(0, 0, "number", 44515.659722222219 - 1462)], 0, 1, 1)],
           date1904=True)


def with_declared_size(data, part, declared):
    """Rewrites the sizes a zip's headers declare for one part."""
    out = bytearray(data)
    name = part.encode()
    # Local header: signature, ..., uncompressed size at 22, name length at 26.
    pos = out.find(b"PK\x03\x04" )
    while pos >= 0:
        name_length = struct.unpack_from("<H", out, pos + 26)[0]
        if bytes(out[pos + 30:pos + 30 + name_length]) == name:
            struct.pack_into("<I", out, pos + 22, declared)
        pos = out.find(b"PK\x03\x04", pos + 4)
    pos = out.find(b"PK\x01\x02")
    while pos >= 0:
        name_length = struct.unpack_from("<H", out, pos + 28)[0]
        if bytes(out[pos + 46:pos + 46 + name_length]) == name:
            struct.pack_into("<I", out, pos + 24, declared)
        pos = out.find(b"PK\x01\x02", pos + 4)
    return bytes(out)


def hostile():
    good = '<row r="1"><c r="A1"><v>1</v></c></row>'
    cases = {}
    cases["not_a_zip.xlsx"] = b"Well,FI\nA1,12\n"
    cases["empty.xlsx"] = b""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        z.writestr("readme.txt", "no workbook here")
    cases["no_workbook.xlsx"] = buffer.getvalue()
    cases["string_index.xlsx"] = package([("S", '<row r="1"><c r="A1" t="s"><v>5</v></c></row>')],
                                         ["<si><t>only</t></si>"])
    cases["ref_xfe1.xlsx"] = package([("S", '<row r="1"><c r="XFE1"><v>1</v></c></row>')])
    cases["ref_a1048577.xlsx"] = package([("S", '<row r="1048577"><c r="A1048577"><v>1</v></c></row>')])
    cases["ref_a0.xlsx"] = package([("S", '<row r="1"><c r="A0"><v>1</v></c></row>')])
    cases["malformed.xlsx"] = package([("S", '<row r="1"><c r="A1"><v>1</c></row>')])
    laughs = ('<!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">'
              '<!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">]>')
    cases["entities.xlsx"] = package([("S", '<row r="1"><c r="A1" t="inlineStr"><is><t>&lol3;</t></is></c></row>')],
                                     doctype=laughs)
    # A sheet that inflates to 300 MiB from a few hundred kilobytes.
    bomb = io.BytesIO()
    base = package([("S", good)])
    with zipfile.ZipFile(io.BytesIO(base)) as source, zipfile.ZipFile(bomb, "w", zipfile.ZIP_DEFLATED) as z:
        for info in source.infolist():
            data = source.read(info.filename)
            if info.filename == "xl/worksheets/sheet1.xml":
                data = data.replace(b"</sheetData>", b"</sheetData>" + b" " * (300 * 1024 * 1024))
            z.writestr(info.filename, data)
    cases["bomb.xlsx"] = bomb.getvalue()
    # The sheet says it holds 100 bytes and inflates to more.
    cases["lying_size.xlsx"] = with_declared_size(package([("S", good * 20)]), "xl/worksheets/sheet1.xml", 100)
    cases["not_biff.xls"] = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\x00" * 504
    cases["text.xls"] = b"Well\tFI\nA1\t12\n"
    cases["empty.xls"] = b""
    os.makedirs(os.path.join(OUT, "hostile"), exist_ok=True)
    for name, data in cases.items():
        write(os.path.join("hostile", name), data)


def main():
    os.makedirs(OUT, exist_ok=True)
    hand_written()
    by_openpyxl()
    by_xlwt()
    hostile()
    with open(os.path.join(OUT, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(expected, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    sys.exit(main())
