#!/usr/bin/python3
"""Writes the spreadsheet fixtures of tests/data/xl and the cells each holds,
and the importer fixtures of tests/data/workbooks with what each must give.

Run by hand (needs python3-openpyxl and python3-xlwt), with "xl", "hostile-xls"
(the .xls files that attack the .xls library alone), "workbooks", "limits"
(the workbooks at and past the cells a reader keeps; zip packages only),
"bound-seeds" and "number-seeds" (fuzz seeds; zip packages only) or
nothing (all); the outputs are committed. Workbooks come from openpyxl and xlwt, and from packages written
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

try:
    import openpyxl
    import xlwt
except ImportError:
    # Only the "limits" workbooks can be written without them.
    openpyxl = xlwt = None

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")
OUT = os.path.join(DATA, "xl")
WORKBOOKS = os.path.join(DATA, "workbooks")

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



# .xls files that drive the .xls library (freexl 1.0.6) into a crash, a
# multi-gigabyte allocation and half a minute of CPU. Built from xlwt output
# with records changed in place, found by walking the BIFF records of the
# workbook stream (xlwt writes it in one run of sectors).
def biff_records(data):
    """(offset, type, size) of each record of the first BIFF8 workbook stream."""
    # The globals' BOF: BIFF8, workbook globals.
    pos = data.find(b"\x09\x08\x10\x00\x00\x06\x05\x00")
    assert pos > 0, "no BIFF8 workbook stream"
    while pos + 4 <= len(data):
        kind, size = struct.unpack_from("<HH", data, pos)
        if kind == 0 and size == 0:
            break
        yield pos, kind, size
        pos += 4 + size


def xlwt_bytes(book):
    buffer = io.BytesIO()
    book.save(buffer)
    return bytearray(buffer.getvalue())


def hostile_xls():
    files = {}
    # The first shared string's flags claim an extended block of 0x7ffffff0
    # bytes (the length is the string's first four characters). The library
    # skips that far past its record buffer when the shared-string table
    # continues in a CONTINUE record (the long second string makes one) and
    # reads from there: SIGSEGV.
    book = xlwt.Workbook()
    sheet = book.add_sheet("Text")
    sheet.write(0, 0, "\xf0\xff\xff\x7f" + "x" * 16)
    sheet.write(1, 0, "y" * 9000)
    data = xlwt_bytes(book)
    sst = [pos for pos, kind, size in biff_records(data) if kind == 0x00FC][0]
    length, flags = struct.unpack_from("<HB", data, sst + 12)
    assert (length, flags) == (20, 0), (length, flags)
    data[sst + 14] = 0x04
    files["sst_skip_crash.xls"] = bytes(data)

    # Sixteen sheets of one cell whose DIMENSIONS records claim 65,536 rows by
    # 256 columns: the library allocates the cell table of every sheet, 4 GB.
    book = xlwt.Workbook()
    for index in range(16):
        book.add_sheet("Sheet %d" % (index + 1)).write(0, 0, index + 1)
    data = xlwt_bytes(book)
    claimed = 0
    for pos, kind, size in biff_records(data):
        if kind == 0x0200 and size == 14:
            struct.pack_into("<IIHH", data, pos + 4, 0, 65536, 0, 256)
            claimed += 1
    assert claimed == 16, claimed
    files["sixteen_sheets.xls"] = bytes(data)

    # Forty date cells 2.1e9 days after 1900: the library counts each date
    # out a day at a time, over a second of CPU per cell.
    book = xlwt.Workbook()
    sheet = book.add_sheet("Dates")
    style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    for row in range(40):
        sheet.write(row, 0, 2100000000, style)
    files["huge_dates.xls"] = bytes(xlwt_bytes(book))

    os.makedirs(os.path.join(OUT, "hostile"), exist_ok=True)
    for name, data in files.items():
        write(os.path.join("hostile", name), data)
    # The fuzzers start from the crash and the allocation (the dates would
    # make every run of them take half a minute).
    corpus = os.path.join(DATA, "..", "fuzz", "corpus", "xls_reader")
    for name in ("sst_skip_crash.xls", "sixteen_sheets.xls"):
        with open(os.path.join(corpus, "hostile_" + name), "wb") as f:
            f.write(files[name])

# ---------------------------------------------------------------------------
# Importer workbooks: Bio-Plex multi-analyte exports (.xlsx and the same
# content as .xls) and generic input templates. Each case states what the
# import must give, written from the rows below, never from a reader's run.

workbook_cases = {}


def save_xlsx(sheets):
    """sheets: [(name, rows)], rows a list of lists (None = no cell)."""
    book = openpyxl.Workbook()
    book.remove(book.active)
    for name, rows in sheets:
        sheet = book.create_sheet(name)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                if value is not None:
                    sheet.cell(row=r + 1, column=c + 1, value=value)
    buffer = io.BytesIO()
    book.save(buffer)
    return buffer.getvalue()


def save_xls(sheets):
    book = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm")
    for name, rows in sheets:
        sheet = book.add_sheet(name)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                if isinstance(value, datetime.datetime):
                    sheet.write(r, c, value, date_style)
                elif value is not None:
                    sheet.write(r, c, value)
    buffer = io.BytesIO()
    book.save(buffer)
    return buffer.getvalue()


def write_workbook(name, data):
    with open(os.path.join(WORKBOOKS, name), "wb") as f:
        f.write(data)


HEADER = [
    ["Reader Serial Number:X123"],
    ["Acquisition Date:15-Nov-2021, 3:50 PM"],
    ["Plate ID:Cytokines 1"],
]


def bioplex_rows(labels, headings, data, header=HEADER, between=None):
    """Header lines, the first "Type" row, the lines between, the labels, the
    column headings (second "Type" row) and the data rows."""
    rows = [list(line) for line in header]
    rows.append(["Type", "Well", "Description"])
    rows.extend(between or [])
    rows.append(labels)
    rows.append(headings)
    rows.extend(data)
    return rows


def bioplex(name, sheets, expect_result, both=True):
    """Writes name.xlsx (and name.xls) and records what each must give."""
    write_workbook(name + ".xlsx", save_xlsx(sheets))
    files = [name + ".xlsx"]
    if both:
        write_workbook(name + ".xls", save_xls(sheets))
        files.append(name + ".xls")
    for f in files:
        workbook_cases[f] = dict(expect_result, kind="bioplex")


def ok_bioplex(plate, analytes, wells, groups, replicates, header=None, serial="X123",
               executed="2021-11-15T15:50:00", warnings=0):
    """analytes: [(name, marker)]; wells: {well: [values]} in analyte order
    (None for the list: no run status; None for a value: absent, the cell
    held no number); groups: {type: [wells]}; replicates: {well: n};
    warnings: how many rows were skipped and cells held no number."""
    if header is None:
        header = [["Reader Serial Number", "X123"], ["Acquisition Date", "15-Nov-2021, 3:50 PM"],
                  ["Plate ID", "Cytokines 1"]]
    return {"ok": True, "error": "", "plateSize": plate,
            "analytes": [{"name": a, "original": a, "marker": m} for a, m in analytes],
            "header": header, "serial": serial, "executedOn": executed,
            "wells": wells, "groups": {str(k): v for k, v in groups.items()}, "replicates": replicates,
            "warnings": warnings}


def failed_bioplex():
    return {"ok": False, "error": "wrong_format"}


def bioplex_cases():
    labels = [None, None, "IL-6 (23)", "TNF", "IL-8 (abc)"]
    headings = ["Type", "Well", "FI", "FI", "FI"]
    types = ["S1", "S1", "S2", "B", "C1", "X1", "X1"]
    wells = ["A1", "B1", "C1", "D1", "E1", "F1", "H12"]
    data = [[t, w, 100.0 * (i + 1), 10.0 * (i + 1) + 0.5, float(i)] for i, (t, w) in enumerate(zip(types, wells))]
    expected_wells = {w: [100.0 * (i + 1), 10.0 * (i + 1) + 0.5, float(i)] for i, w in enumerate(wells)}
    analytes = [("IL-6 (23)", 23), ("TNF", 0), ("IL-8 (abc)", 0)]
    # Type texts S1 S1 S2 B C1 X1 X1: four standards, one control, two
    # unknowns; replicate groups 1 1 2 3 4 5 5.
    groups = {0: ["A1", "B1", "C1", "D1"], 1: ["E1"], 2: ["F1", "H12"]}
    replicates = dict(zip(wells, [1, 1, 2, 3, 4, 5, 5]))
    # A line after the first "Type" row gives no header item.
    between = [["Operator:Nobody"], [None]]
    table = bioplex_rows(labels, headings, data, between=between)
    bioplex("bioplex_types", [("FI", table)],
            ok_bioplex(96, analytes, expected_wells, groups, replicates))
    bioplex("bioplex_summary_then_fi", [("Summary", [["Nothing here:1"]]), ("FI", table)],
            ok_bioplex(96, analytes, expected_wells, groups, replicates))
    bioplex("bioplex_lowercase_fi", [("fi", table)], failed_bioplex())

    one = [["S1", "A1", 5.0, 6.0, 7.0]]
    one_wells = {"A1": [5.0, 6.0, 7.0]}
    for well in ("I1", "A13", "P24"):
        rows = bioplex_rows(labels, headings, one + [["X1", well, 1.0, 2.0, 3.0]])
        bioplex("bioplex_384_" + well.lower(), [("FI", rows)],
                ok_bioplex(384, analytes, dict(one_wells, **{well: [1.0, 2.0, 3.0]}),
                           {0: ["A1"], 2: [well]}, {"A1": 1, well: 2}))

    # A row whose first cell is empty ends the table.
    rows = bioplex_rows(labels, headings, one + [[None, "B1", 1.0, 1.0, 1.0], ["X1", "C1", 2.0, 2.0, 2.0]])
    bioplex("bioplex_table_end", [("FI", rows)], ok_bioplex(96, analytes, one_wells, {0: ["A1"]}, {"A1": 1}))

    # Three FI columns and two analytes: the third value has no analyte.
    rows = bioplex_rows([None, None, "IL-6 (23)", "TNF", None], headings, [["S1", "A1", 1.0, 2.0, 3.0]])
    bioplex("bioplex_more_fi_than_analytes", [("FI", rows)],
            ok_bioplex(96, analytes[:2], {"A1": [1.0, 2.0]}, {0: ["A1"]}, {"A1": 1}))
    # No FI column: groups and replicate groups, no run status, no values.
    rows = bioplex_rows([None, None, "IL-6 (23)"], ["Type", "Well", "Description"],
                        [["S1", "A1", "std"], ["C1", "B1", "ctl"]])
    bioplex("bioplex_no_fi_column", [("FI", rows)],
            ok_bioplex(96, analytes[:1], {"A1": None, "B1": None}, {0: ["A1"], 1: ["B1"]}, {"A1": 1, "B1": 2}))

    # Wells that are no location of a 384-well plate are skipped with a warning.
    rows = bioplex_rows(labels, headings, one + [["X1", "Z9", 9.0, 9.0, 9.0], ["X2", None, 8.0, 8.0, 8.0],
                                                 ["X3", "A25", 7.0, 7.0, 7.0], ["X4", "B2", 6.0, 6.0, 6.0]])
    bioplex("bioplex_bad_wells", [("FI", rows)],
            ok_bioplex(96, analytes, dict(one_wells, B2=[6.0, 6.0, 6.0]), {0: ["A1"], 2: ["B2"]},
                       {"A1": 1, "B2": 2}, warnings=3))
    # Without a "Well" column nothing has a place: wrong format.
    rows = bioplex_rows(labels, ["Type", "Location", "FI", "FI", "FI"], [["S1", "A1", 1.0, 2.0, 3.0]])
    bioplex("bioplex_no_well_column", [("FI", rows)], failed_bioplex())
    # The sheet ends at its second "Type" row: wrong format.
    bioplex("bioplex_no_data_row", [("FI", bioplex_rows(labels, headings, []))], failed_bioplex())

    # Realistic layout: a time in a header value, a legend after an empty
    # first cell between the two "Type" rows, extra columns around the FI
    # columns, text markers in FI cells (absent values, reported).
    header = [["Bio-Plex Manager 6.2"], ["Reader Serial Number:LX12345678901"],
              ["Acquisition Date:3-Feb-2022, 11:05 AM"], ["Last Calibrated:2-Feb-2022, 9:15:30 AM"],
              ["Protocol:Human Cytokine 3-plex"]]
    between = [["S", "Standard", "B", "Blank"], [None, "Legend:", "C", "Control", "X", "Sample"], [None]]
    labels = [None, None, None, "IL-6 (23)", None, None, None, None, None, None, None,
              "TNF-a (36)", None, None, None, None, None, None, None, None]
    per_analyte = ["FI", "FI - Bkgd", "Std Dev", "%CV", "Obs Conc", "Exp Conc", "Dilution", "Bead Count"]
    headings = ["Type", "Well", "Description"] + per_analyte + ["Type"] + per_analyte
    # The second "Type" heading holds a sample type text too: the later one wins.
    samples = [("S1", "A1", 5120.5, 2201.0), ("S1", "A2", 5033.0, 2150.25), ("B", "A3", "***", 12.0),
               ("C1", "B1", 812.75, "OOR <"), ("X1", "C1", 1500.0, 640.5), ("X1", "C2", 1480.5, 633.0)]
    data = []
    for t, w, il6, tnf in samples:
        row = [t, w, "Sample " + w]
        row += [il6, 1000.0, 15.5, 1.2, 3.25, 10.0, 1.0, 55.0]
        row += [t]
        row += [tnf, 500.0, 7.5, 0.8, 1.5, 4.0, 1.0, 61.0]
        data.append(row)
    rows = bioplex_rows(labels, headings, data, header=header, between=between)
    number = lambda v: v if isinstance(v, float) else None
    bioplex("bioplex_realistic", [("FI", rows), ("Info", [["Exported by:Bio-Plex Manager"]])],
            ok_bioplex(96, [("IL-6 (23)", 23), ("TNF-a (36)", 36)],
                       {w: [number(a), number(b)] for _, w, a, b in samples},
                       {0: ["A1", "A2", "A3"], 1: ["B1"], 2: ["C1", "C2"]},
                       {"A1": 1, "A2": 1, "A3": 2, "B1": 3, "C1": 4, "C2": 4},
                       header=[["Bio-Plex Manager 6.2", ""], ["Reader Serial Number", "LX12345678901"],
                               ["Acquisition Date", "3-Feb-2022, 11:05 AM"],
                               ["Last Calibrated", "2-Feb-2022, 9:15:30 AM"],
                               ["Protocol", "Human Cytokine 3-plex"]],
                       serial="LX12345678901", executed="2022-02-03T11:05:00", warnings=2))

    # Each marker an instrument writes into an FI cell, one row each, in the
    # IL-6 column: that value is absent, TNF keeps its number. A number
    # stored as text is that number.
    labels = [None, None, "IL-6 (23)", "TNF", "IL-8 (abc)"]
    headings = ["Type", "Well", "FI", "FI", "FI"]
    markers = ["***", "OOR <", "OOR >", "---", "N/A", None, "NaN", "#N/A", "12 pg"]
    rows = [["X%d" % (i + 1), "A%d" % (i + 1), marker, 100.0 + i, 5.0] for i, marker in enumerate(markers)]
    rows.append(["X10", "A10", "250.5", 110.0, 5.0])
    bioplex("bioplex_markers", [("FI", bioplex_rows(labels, headings, rows))],
            ok_bioplex(96, analytes,
                       dict({"A%d" % (i + 1): [None, 100.0 + i, 5.0] for i in range(len(markers))},
                            A10=[250.5, 110.0, 5.0]),
                       {2: ["A%d" % (i + 1) for i in range(10)]}, {"A%d" % (i + 1): i + 1 for i in range(10)},
                       warnings=len(markers)))

    # Replicates exported together ("A1,A2", without Show Replicates): one
    # averaged value for several wells, which no well measured. Such rows
    # are skipped and reported; a table of nothing else reads no well.
    rows = bioplex_rows(labels, headings, [["S1", "A1,A2", 9.0, 9.0, 9.0], ["S2", "B1", 4.0, 5.0, 6.0],
                                           ["X1", "C1, C2;C3", 1.0, 1.0, 1.0]])
    bioplex("bioplex_multi_well", [("FI", rows)],
            ok_bioplex(96, analytes, {"B1": [4.0, 5.0, 6.0]}, {0: ["B1"]}, {"B1": 1}, warnings=2))
    rows = bioplex_rows(labels, headings, [["S1", "A1,A2", 9.0, 9.0, 9.0], ["X1", "B1,B2", 1.0, 1.0, 1.0]])
    bioplex("bioplex_all_multi_well", [("FI", rows)], failed_bioplex())


def generic(name, sheets, expect_result, data=None):
    write_workbook(name, data if data is not None else save_xlsx(sheets))
    workbook_cases[name] = dict(expect_result, kind="generic")


def grid(rows, columns, offset):
    return [[offset + r * 100 + c + 0.25 for c in range(columns)] for r in range(rows)]


def grid_wells(rows, columns, offset):
    return {chr(ord("A") + r) + str(c + 1): offset + r * 100 + c + 0.25 for r in range(rows) for c in range(columns)}


def generic_cases():
    info = [["Key", "Value"], ["Executed By", "Dana Whitlow"],
            ["Executed On", datetime.datetime(2021, 11, 15, 15, 50)],
            ["Instrument Serial Number", "SN-0042"], ["Instrument Software Version", "3.1.7"],
            ["Operator Notes", "Plate read twice"], [None, "no key"], [42, "numeric key"],
            ["Plate Count", 3]]
    header = [["Key", "Value"], ["Executed By", "Dana Whitlow"], ["Executed On", "@executedOn"],
              ["Instrument Serial Number", "SN-0042"], ["Instrument Software Version", "3.1.7"],
              ["Operator Notes", "Plate read twice"], ["Plate Count", ""]]
    common = {"ok": True, "error": "", "header": header, "executedBy": "Dana Whitlow",
              "executedOn": "2021-11-15T15:50:00", "serial": "SN-0042", "instrumentVersion": "3.1.7"}
    instructions = ("Instructions", [["Fill in the sheets that follow."]])
    generic("generic_96.xlsx", [instructions, ("Test Info", info), ("IL-6", grid(8, 12, 0))],
            dict(common, plateSize=96, analytes=[{"name": "IL-6", "original": "IL-6"}],
                 wells=[grid_wells(8, 12, 0)]))
    generic("generic_two_sheets.xlsx", [instructions, ("Test Info", info)], {"ok": False, "error": "wrong_format"})
    generic("generic_extra_column.xlsx",
            [instructions, ("Test Info", info), ("IL-6", [row + ([7.0] if r == 0 else []) for r, row in
                                                        enumerate(grid(8, 12, 0))])],
            {"ok": False, "error": ""})
    generic("generic_not_a_workbook.xlsx", [], {"ok": False, "error": ""}, data=b"Executed By,Dana\n")

    # 384 then 96 wells: the plate stays at 384 and the first sheet keeps its
    # outer wells; 96 then 384 gives 384 as well.
    generic("generic_384_then_96.xlsx",
            [instructions, ("Test Info", info), ("IL-6", grid(16, 24, 0)), ("TNF", grid(8, 12, 5000))],
            dict(common, plateSize=384, analytes=[{"name": "IL-6", "original": "IL-6"},
                                                  {"name": "TNF", "original": "TNF"}],
                 wells=[grid_wells(16, 24, 0), grid_wells(8, 12, 5000)]))
    generic("generic_96_then_384.xlsx",
            [instructions, ("Test Info", info), ("IL-6", grid(8, 12, 0)), ("TNF", grid(16, 24, 5000))],
            dict(common, plateSize=384, analytes=[{"name": "IL-6", "original": "IL-6"},
                                                  {"name": "TNF", "original": "TNF"}],
                 wells=[grid_wells(8, 12, 0), grid_wells(16, 24, 5000)]))

    # Empty, text, error and boolean cells inside the grid hold no number:
    # absent values (None) with run status 1, one warning each; a number
    # stored as text is that number. The grid is read from A1 even when A1
    # is empty.
    sparse = grid(8, 12, 0)
    sparse[0][0] = None
    sparse[2][3] = None
    sparse[4][5] = "n/a"
    sparse[5][6] = "#N/A"
    sparse[6][7] = True
    sparse[7][8] = "OOR >"
    sparse[1][1] = "101.25"
    wells = grid_wells(8, 12, 0)
    for well in ("A1", "C4", "E6", "F7", "G8", "H9"):
        wells[well] = None
    generic("generic_empty_cells.xlsx", [instructions, ("Test Info", info), ("IL-6", sparse)],
            dict(common, plateSize=96, analytes=[{"name": "IL-6", "original": "IL-6"}], wells=[wells],
                 warnings=6))

    # Sheets named IL-6, TNF and IL-6: a spreadsheet program refuses the
    # duplicate, so the workbook part is rewritten after saving.
    data = save_xlsx([instructions, ("Test Info", info), ("IL-6", grid(8, 12, 0)), ("TNF", grid(8, 12, 1000)),
                      ("IL-6~", grid(8, 12, 2000))])
    generic("generic_duplicate_names.xlsx", [],
            dict(common, plateSize=96, analytes=[{"name": "IL-6", "original": "IL-6"},
                                                 {"name": "TNF", "original": "TNF"},
                                                 {"name": "@unique", "original": "IL-6"}],
                 wells=[grid_wells(8, 12, 0), grid_wells(8, 12, 1000), grid_wells(8, 12, 2000)]),
            data=rewrite_part(data, "xl/workbook.xml", b'name="IL-6~"', b'name="IL-6"'))


def rewrite_part(data, part, old, new):
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(data)) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for info in source.infolist():
            content = source.read(info.filename)
            if info.filename == part:
                assert old in content
                content = content.replace(old, new)
            z.writestr(info.filename, content)
    return out.getvalue()


def sheet_rows_xml(rows):
    """sheetData rows of numbers and inline texts, each cell without its reference."""
    out = []
    for row in rows:
        cells = []
        for value in row:
            if isinstance(value, str):
                cells.append('<c t="inlineStr"><is><t>%s</t></is></c>' % value)
            else:
                cells.append("<c><v>%s</v></c>" % repr(value))
        out.append("<row>%s</row>" % "".join(cells))
    return "".join(out)


def limits():
    # A sheet of rows of 16,384 cells (the grid's width), 100 rows: 1.6
    # million cells, more than the 1,048,576 a reader keeps of one sheet,
    # inflating to 500 times the file's size.
    wide = "<row>%s</row>" % ("<c><v>1</v></c>" * 16384)
    write(os.path.join("hostile", "wide_rows.xlsx"), package([("Wide", wide * 100)]))
    # The generic template behind a first sheet of 1,000 by 1,000 cells
    # without values: long to read but nothing to keep, within what a file
    # of its size may inflate to, so that an import is still reading it when
    # Cancel is pressed.
    notes = "<row>%s</row>" % ("<c><v></v></c>" * 1000)
    info = sheet_rows_xml([["Key", "Value"], ["Executed By", "Dana Whitlow"]])
    analyte = sheet_rows_xml(grid(8, 12, 0))
    write_workbook("generic_long_first_sheet.xlsx",
                   package([("Notes", notes * 1000), ("Test Info", info), ("IL-6", analyte)]))


def bound_seeds():
    """Seeds of the .xlsx fuzzers: small files nested deep or claiming far
    more than their size, each refused by the reader with its reason. (The
    shapes refused at the memory a read may keep, rows of the grid's width
    or a million shared strings, are left to tests/xl: under the fuzzer's
    sanitizer each takes half a minute.)"""
    corpus = os.path.join(DATA, "..", "fuzz", "corpus", "xlsx_reader")
    deep = "<x>" * 100000 + "1" + "</x>" * 100000
    sheets = "".join('<sheet name="S%d" sheetId="%d" r:id="rId1"/>' % (i, i) for i in range(1, 5001))
    seeds = {
        # A hundred thousand elements inside a value, a shared string and an
        # inline string.
        "nested_value.xlsx": package([("FI", "<row><c><v>%s</v></c></row>" % deep)]),
        "nested_shared_string.xlsx": package([("FI", '<row><c t="s"><v>0</v></c></row>')],
                                             shared=["<si><t>%s</t></si>" % deep]),
        "nested_inline_string.xlsx": package([("FI", '<row><c t="inlineStr"><is><t>%s</t></is></c></row>' % deep)]),
        # 5,000 sheets; a text of 2 MB.
        "many_sheets.xlsx": package([("FI", "")], extra={
            "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8"?><workbook %s><sheets>%s</sheets></workbook>'
                               % (NS, sheets)}),
        "long_text.xlsx": package([("FI", '<row><c t="inlineStr"><is><t>%s</t></is></c></row>' % ("a" * 2097152))]),
    }
    for name, data in seeds.items():
        with open(os.path.join(corpus, "hostile_" + name), "wb") as f:
            f.write(data)


def number_seeds():
    """A seed of the .xlsx fuzzers and the workbook importers: a generic input
    workbook whose grid holds numbers at the ends of what a double holds, and
    past them, as a spreadsheet may write them."""
    corpus = os.path.join(DATA, "..", "fuzz", "corpus", "xlsx_reader")
    extremes = ["1.7976931348623157E+308", "-1.7976931348623157E+308", "1E+308", "4.9406564584124654E-324",
                "2.2250738585072014E-308", "1E+309", "1E-330"]
    rows = []
    for r in range(8):
        cells = "".join("<c><v>%s</v></c>" % (extremes[(r * 12 + c) % len(extremes)] if c < 4 else repr(r * 100 + c + 0.25))
                        for c in range(12))
        rows.append("<row>%s</row>" % cells)
    sheets = [("Instructions", sheet_rows_xml([["Fill in the sheets that follow."]])),
              ("Test Info", sheet_rows_xml([["Key", "Value"], ["Executed By", "Dana Whitlow"]])),
              ("IL-6", "".join(rows))]
    with open(os.path.join(corpus, "extreme_numbers.xlsx"), "wb") as f:
        f.write(package(sheets))


def importer_workbooks():
    os.makedirs(WORKBOOKS, exist_ok=True)
    bioplex_cases()
    generic_cases()
    with open(os.path.join(WORKBOOKS, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(workbook_cases, f, indent=1, ensure_ascii=False, sort_keys=True)
        f.write("\n")


def main():
    which = sys.argv[1] if len(sys.argv) > 1 else "all"
    if which in ("xl", "all"):
        os.makedirs(OUT, exist_ok=True)
        hand_written()
        by_openpyxl()
        by_xlwt()
        hostile()
        hostile_xls()
        with open(os.path.join(OUT, "expected.json"), "w", encoding="utf-8") as f:
            json.dump(expected, f, indent=1, ensure_ascii=False)
            f.write("\n")
    if which == "hostile-xls":
        hostile_xls()
    if which in ("limits", "all"):
        limits()
    if which in ("bound-seeds", "all"):
        bound_seeds()
    if which in ("number-seeds", "all"):
        number_seeds()
    if which in ("workbooks", "all"):
        importer_workbooks()


if __name__ == "__main__":
    sys.exit(main())
