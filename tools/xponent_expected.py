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
text is compared. Per file it also writes how many Median and Count cells
hold no number ("absent"), how many Count and Dilution Factor rows name a
plate the Median section lacks ("skipped") and what the checksum footer says ("crc":
"matches", "missing" or "differs", by zlib.crc32).

It first writes the checksum fixtures crc_*.csv, whose footers carry the
CRC-32 that zlib computes over the bytes above them.

The rules are the format's, written here independently of the program:
blank and checksum rows are ignored; trailing empty cells are dropped; the
Median header's analyte columns end before "Total Events" (or before the
last column when that is missing or too early); other sections match
analytes by position; a missing or non-numeric Median or Count cell is
absent ("nan"), any other non-numeric cell is 0.
"""
import csv
import io
import json
import os
import re
import sys
import zlib

NUMBER = re.compile(r"^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$")
WELL = re.compile(r"^[A-P](\d{1,2})$")


def value(cell):
    if cell.strip().lower() == "nan":
        return float("nan")
    return float(cell) if NUMBER.match(cell) else 0.0


def measured(cell):
    """A Median or Count cell: its number, or absent (NaN) for anything else."""
    return float(cell) if NUMBER.match(cell) else float("nan")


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
        raw = f.read()
    data = raw.replace(b"\r\r\n", b"\r\n")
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
    absent = 0
    for row in median[1:]:
        plate, name = location(row[0])
        assert plate and plate >= 1 and name, (path, row)
        position = plates.setdefault(plate, len(plates))
        cells = row + [""] * (2 + count - len(row))
        absent += sum(1 for k in range(count) if not NUMBER.match(cells[2 + k]))
        wells[(position, name)] = {
            "plate": position,
            "well": name,
            "sample": row[1],
            "median": [text(measured(cells[2 + k])) for k in range(count)],
            "count": [],
            "dilution": "",
        }
    skipped = 0
    for row in found.get("Count", [])[1:]:
        plate, name = location(row[0])
        if plate not in plates:
            skipped += 1
            continue
        if (plates[plate], name) not in wells:
            continue
        cells = row + [""] * (2 + count - len(row))
        absent += sum(1 for k in range(count) if not NUMBER.match(cells[2 + k]))
        wells[(plates[plate], name)]["count"] = [text(measured(cells[2 + k])) for k in range(count)]
    for row in found.get("Dilution Factor", [])[1:]:
        plate, _ = location(row[0])
        if plate is not None and plate >= 1 and plate not in plates:
            skipped += 1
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
        "absent": absent,
        "skipped": skipped,
        "crc": checksum(raw),
    }


def checksum(data):
    """What the footer says of the bytes: the last row with content must be
    "CRC32: <hex>"; its value must be zlib's CRC-32 of the bytes above it, or
    above the "-- CRC --" row before it, as stored or with LF turned into CR LF."""
    lines = data.split(b"\n")
    starts = []
    offset = 0
    for line in lines:
        starts.append(offset)
        offset += len(line) + 1

    def blank(line):
        return all(c in b', "\t\r' for c in line)

    def above(index):
        index -= 1
        while index >= 0 and blank(lines[index]):
            index -= 1
        return index

    last = above(len(lines))
    clean = lambda line: line.replace(b'"', b"").strip()
    if last < 0 or not clean(lines[last]).startswith(b"CRC32"):
        return "missing"
    cells = clean(lines[last]).split(b",")
    value = cells[0][5:].strip().lstrip(b":").strip()
    for cell in cells[1:]:
        if value:
            break
        value = cell.strip()
    if value[:2].lower() == b"0x":
        value = value[2:]
    if not re.fullmatch(rb"[0-9A-Fa-f]{1,8}", value):
        return "differs"
    stored = int(value, 16)
    ends = [starts[last]]
    marker = above(last)
    if marker >= 0 and clean(lines[marker]).startswith(b"-- CRC --"):
        ends.append(starts[marker])
    for end in ends:
        covered = data[:end]
        restored = re.sub(rb"(?<!\r)\n", b"\r\n", covered)
        if stored in (zlib.crc32(covered), zlib.crc32(restored)):
            return "matches"
    return "differs"


def crc_fixtures(folder):
    """Exports whose footers carry their true CRC-32: one with CR LF line ends
    as written, one whose line ends were turned into LF after the value was
    computed over CR LF, and one whose value covers the "-- CRC --" row too.
    A whole 96-well plate, Median first, so that a copy cut short still has
    wells to read."""
    lines = ["Program,xPONENT,,", "Build,4.3.229.0,,", "Results,,,", ",,,", "DataType:,Median,,",
             "Location,Sample,IL-6,TNF,Total Events"]
    wells = [row + str(col) for col in range(1, 13) for row in "ABCDEFGH"]
    for n, well in enumerate(wells, start=1):
        sample = "Standard%d" % ((n - 1) // 2 + 1) if n <= 16 else "Unknown%d" % ((n - 17) // 2 + 1)
        lines.append('"%d(1,%s)",%s,%.2f,%.1f,%d' % (n, well, sample, 10000.0 / n + 0.25, 5000.0 / n, 100 + n))
    lines += [",,,", "DataType:,Count,,", "Location,Sample,IL-6,TNF,Total Events"]
    for n, well in enumerate(wells, start=1):
        lines.append('"%d(1,%s)",x,%d,%d,%d' % (n, well, 50 + n, 60 + n, 100 + n))
    lines.append(",,,")
    body = "".join(line + "\r\n" for line in lines).encode()
    stored = body + b"-- CRC --,,,\r\nCRC32: %08X,,,\r\n" % zlib.crc32(body)
    with open(os.path.join(folder, "crc_matches_crlf.csv"), "wb") as f:
        f.write(stored)
    with open(os.path.join(folder, "crc_matches_lf_copy.csv"), "wb") as f:
        f.write(stored.replace(b"\r\n", b"\n"))
    marked = body + b"-- CRC --,,,\r\n"
    with open(os.path.join(folder, "crc_covers_marker.csv"), "wb") as f:
        f.write(marked + b"CRC32:,%08x\r\n" % zlib.crc32(marked))


def main(folder):
    crc_fixtures(folder)
    result = {}
    for name in sorted(os.listdir(folder)):
        if name.lower().endswith(".csv"):
            result[name] = expected(os.path.join(folder, name))
    with open(os.path.join(folder, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(result, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/data/xponent")
