#!/usr/bin/env python3
"""Expected contents of the xPONENT CSV fixtures, read with Python's csv module.

Run by hand from the repository root after adding or changing a fixture; the
output is committed:

    python3 tools/xponent_expected.py tests/data/xponent

For every *.csv in the folder it writes, into expected.json: the run's
Build, Operator, SN and Date texts, the analytes of
the Median section, the number of plates, each analyte's units and bead
number, and per Median well its plate (position in order of first
appearance), well, sample, Median values, Count values and dilution factor.
Numbers are texts (Python's repr, "nan" for NaN) so that the same decimal
text is compared.

The rules are the format's, written here independently of the program:
blank and checksum rows are ignored; trailing empty cells are dropped; the
Median header's analyte columns end before "Total Events" (or before the
last column when that is missing or too early); other sections match
analytes by position; a missing or non-numeric cell is 0.
"""
import csv
import io
import json
import os
import re
import sys

NUMBER = re.compile(r"^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$")
WELL = re.compile(r"^[A-P](\d{1,2})$")


def value(cell):
    if cell.strip().lower() == "nan":
        return float("nan")
    return float(cell) if NUMBER.match(cell) else 0.0


def text(number):
    return "nan" if number != number else repr(number)


def trimmed(row):
    row = list(row)
    while row and row[-1] == "":
        row.pop()
    return row


def well(name):
    match = WELL.match(name)
    if not match:
        return None
    row, column = ord(name[0]) - ord("A"), int(match.group(1)) - 1
    return name if 0 <= column < 24 and row < 16 else None


def location(cell):
    """(plate number, well name) of a location cell; None where it has none."""
    if WELL.match(cell):
        return 1, well(cell)
    match = re.search(r"\(([^)]+)\)", cell)
    if not match:
        return None, None
    parts = match.group(1).split(",")
    if len(parts) != 2:
        return None, None
    plate = int(parts[0]) if re.fullmatch(r"\s*[+-]?\d+\s*", parts[0]) else None
    return plate, well(parts[1])


def sections(rows):
    """Section name -> list of its rows (column header first)."""
    found = {}
    current = None
    for row in rows:
        if len(row) >= 2 and row[0] == "DataType:":
            current = found.setdefault(row[1], [])
            continue
        if current is not None:
            current.append(row)
    return found


def expected(path):
    with open(path, "rb") as f:
        data = f.read().replace(b"\r\r\n", b"\r\n")
    reader = csv.reader(io.StringIO(data.decode("utf-8-sig"), newline=""))
    rows = []
    for row in reader:
        if all(cell == "" for cell in row):
            continue
        first = row[0] if row else ""
        if first == "-- CRC --" or first.startswith("CRC32"):
            continue
        rows.append(trimmed(row))
    found = sections(rows)

    median = found["Median"]
    header = median[0]
    end = len(header) - 1
    for i in range(len(header) - 1, -1, -1):
        if header[i] == "Total Events":
            if i > 2:
                end = i
            break
    analytes = header[2:end]
    count = len(analytes)

    plates = {}
    wells = {}
    for row in median[1:]:
        plate, name = location(row[0])
        assert plate and plate >= 1 and name, (path, row)
        position = plates.setdefault(plate, len(plates))
        cells = row + [""] * (2 + count - len(row))
        wells[(position, name)] = {
            "plate": position,
            "well": name,
            "sample": row[1],
            "median": [text(value(cells[2 + k])) for k in range(count)],
            "count": [],
            "dilution": "",
        }
    for row in found.get("Count", [])[1:]:
        plate, name = location(row[0])
        if plate not in plates or (plates[plate], name) not in wells:
            continue
        cells = row + [""] * (2 + count - len(row))
        wells[(plates[plate], name)]["count"] = [text(value(cells[2 + k])) for k in range(count)]
    for row in found.get("Dilution Factor", [])[1:]:
        plate, _ = location(row[0])
        if plate not in plates or len(row) < 3 or row[2] == "":
            continue
        for entry in wells.values():
            if entry["plate"] == plates[plate] and entry["sample"] == row[1]:
                entry["dilution"] = text(max(1.0, value(row[2])))

    units = ["pg/mL"] * count
    markers = [None] * count  # unset: the program keeps its own default
    for row in found.get("Units", [])[1:]:
        for n in range(1, min(len(row), count + 1)):
            if row[0].startswith("BeadID"):
                markers[n - 1] = int(row[n]) if re.fullmatch(r"[+-]?\d+", row[n]) else 0
            elif row[0].startswith("Units"):
                units[n - 1] = row[n]

    # Run details from the rows above "Results": the last row of each key
    # with a value; the date as its cells joined with one blank.
    run = {"Build": "", "Operator": "", "SN": "", "Date": ""}
    for row in rows:
        if row and row[0] == "Results":
            break
        if row and row[0] in run and len(row) >= 2:
            run[row[0]] = " ".join(row[1:]) if row[0] == "Date" else row[1]

    return {
        "run": run,
        "analytes": analytes,
        "plates": len(plates),
        "units": units,
        "markers": markers,
        "wells": list(wells.values()),
    }


def main(folder):
    result = {}
    for name in sorted(os.listdir(folder)):
        if name.lower().endswith(".csv"):
            result[name] = expected(os.path.join(folder, name))
    with open(os.path.join(folder, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(result, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/data/xponent")
