#!/usr/bin/env python3
"""Reference files for the delimited-text tests, made by Python's csv module.

Run by hand from the repository root; the output is committed:

    python3 tools/csv_oracle.py tests/data/qtcsv

Writes:
  read.csv         tricky cells written by csv.writer (minimal quoting, CRLF)
  write_comma.csv  the writer cells, "," with every field quoted, LF
  write_tab.txt    the writer cells, tab with minimal quoting, LF
  write_semicolon.csv  the writer cells, ";" with minimal quoting, LF
  oracle.json      {"read": rows csv.reader gives for read.csv, with the
                   line breaks inside fields as LF; "write": the writer cells}

Every written file is parsed back with csv.reader and must give its cells.
"""
import csv
import io
import json
import os
import sys

READ_ROWS = [
    ["Program", "xPONENT", "", "MAGPIX"],
    ["comma, inside", 'a "quoted" word', '"', '""'],
    ["line\nbreak", "crlf\r\nbreak", "cr\rbreak", "end\n"],
    [],
    ["  leading", "trailing  ", " ", ""],
    ["µg/mL", "Ångström", "中文", "🧪", "naïve"],
    ["tab\there", "semi;colon", "x"],
    [""],
    ["", "", ""],
    ["last", "row"],
]

# No lone CR and no row of one empty field: Python's minimal quoting leaves
# a CR bare when the line end is LF, and quotes a lone empty field, where
# the program's writer follows RFC 4180 only.
WRITE_ROWS = [
    ["Sample", "IL-6", "TNF-α"],
    ["comma, inside", 'a "quoted" word', '"'],
    ["line\nbreak", "crlf\r\nbreak", "plain"],
    [],
    ["  spaced  ", "", "tab\there"],
    ["semi;colon", "µg/mL", "🧪"],
    ["", "", ""],
]


def write(rows, **dialect):
    out = io.StringIO(newline="")
    writer = csv.writer(out, **dialect)
    for row in rows:
        writer.writerow(row)
    return out.getvalue()


def parse(text, **dialect):
    return [row for row in csv.reader(io.StringIO(text, newline=""), **dialect)]


def as_lf(rows):
    return [[cell.replace("\r\n", "\n").replace("\r", "\n") for cell in row] for row in rows]


def main(folder):
    os.makedirs(folder, exist_ok=True)
    outputs = {}

    read_text = write(READ_ROWS)  # minimal quoting, CRLF line ends
    read_back = parse(read_text)
    assert read_back == READ_ROWS, read_back
    outputs["read.csv"] = read_text

    variants = {
        "write_comma.csv": dict(delimiter=",", quoting=csv.QUOTE_ALL, lineterminator="\n"),
        "write_tab.txt": dict(delimiter="\t", quoting=csv.QUOTE_MINIMAL, lineterminator="\n"),
        "write_semicolon.csv": dict(delimiter=";", quoting=csv.QUOTE_MINIMAL, lineterminator="\n"),
    }
    for name, dialect in variants.items():
        text = write(WRITE_ROWS, **dialect)
        back = parse(text, delimiter=dialect["delimiter"])
        assert back == WRITE_ROWS, (name, back)
        outputs[name] = text

    for name, text in outputs.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)
    with open(os.path.join(folder, "oracle.json"), "w", encoding="utf-8") as f:
        json.dump({"read": as_lf(read_back), "write": WRITE_ROWS}, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/data/qtcsv")
