#!/usr/bin/python3
"""Independent writer of instrument raw-data (.dxd) reference files.

Written from the file layout alone with struct, zlib and hashlib, so the
program's reader and writer can be checked against bytes they did not make.
Run by hand; the output is committed:

    /usr/bin/python3 tools/dxd_reference.py tests/data/rawdata

writes reference_v3.dxd, reference_v4.dxd, reference_v5.dxd (one two-plate
run at three format versions) and reference.json (every field of every
record, the blocks and checksums, and the v5 file cut into segments so that
a writer can be compared outside its compressed blocks).
"""
import datetime
import hashlib
import json
import os
import struct
import sys
import zlib

IDENTIFIER = "HALVARDSCIENCE-TAVEN"
CHECKSUM_TEXT = b"QuorinRawData1"
NULL_JULIAN_DAY = -(2 ** 63)


def qstring(text):
    data = text.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def qstringlist(lines):
    return struct.pack(">I", len(lines)) + b"".join(qstring(line) for line in lines)


def qbytearray(data):
    return struct.pack(">I", len(data)) + data


def qcompress(data):
    if not data:
        return b"\0\0\0\0"
    return struct.pack(">I", len(data)) + zlib.compress(data, 4)


def pack_bins(bins):
    return b"".join(struct.pack("<H", value) for value in bins)


def checksum(focus_block, well_block):
    digest = hashlib.sha256(CHECKSUM_TEXT + focus_block + well_block).hexdigest()
    return int(digest[-7:], 16)


def qdatetime(value):
    """A UTC date-time as (date, time, spec); None is Qt's null date-time."""
    if value is None:
        return struct.pack(">qIb", NULL_JULIAN_DAY, 0xFFFFFFFF, 0)
    julian_day = value.date().toordinal() + 1721425
    midnight = value.replace(hour=0, minute=0, second=0, microsecond=0)
    msecs = int((value - midnight).total_seconds() * 1000)
    return struct.pack(">qIb", julian_day, msecs, 1)


def series(seed, count, scale):
    """Deterministic counts from a small linear congruential generator."""
    values = []
    state = seed
    for _ in range(count):
        state = (state * 1103515245 + 12345) % (2 ** 31)
        values.append((state >> 16) % scale)
    return values


def records():
    start = datetime.datetime(2024, 3, 5, 14, 7, 9, 250000)
    result = []
    layout = [
        # plate, well, focus bins, well-scan bins, start time
        (0, 0, 40, 300, start),
        (0, 95, 0, 120, start + datetime.timedelta(seconds=61)),
        (1, 7, 16, 0, None),
        (1, 383, 25, 500, start + datetime.timedelta(hours=2, milliseconds=3)),
    ]
    for index, (plate, well, focus_count, well_count, when) in enumerate(layout):
        result.append({
            "recordLines": ["Well: %d" % index, "Note: \u00b5-scan \u00e9"] if index != 2 else [],
            "m_plateNumber": plate,
            "m_wellNumber": well,
            "m_focusBinSizeMicroSeconds": 100 + index,
            "m_focusBins": series(11 + index, focus_count, 4000),
            "m_wellScanBinSizeMicroSeconds": 10,
            "m_wellScanBins": series(97 + index, well_count, 9 + 1000 * index),
            "m_hasAlgResults": index % 2 == 1,
            "m_baselineNoise": 0.125 * (index + 1),
            "m_outerFocusPeakMicroSteps": 1200 + index,
            "m_innerFocusPeakMicroSteps": -300 - index,
            "m_temperatureC": 21.5 + index / 3.0,
            "m_outerFocusPeakCounts": 70000 + index,
            "m_plateTypeIndex": [0, 1, -1, 5][index],
            "m_plateStatus": index * 2,
            "m_numTotalFailures": 3 * index,
            "m_startTime": when,
            "m_plateTemperatureC": 37.0 - index * 0.5,
            "m_numFocusFailures": index,
            "m_numWellScanFailures": index // 2,
            "m_isExtendedScan": index == 3,
        })
    return result


def encode_record(record, version):
    """The record as segments: (kind, bytes); the length comes first."""
    focus_block = qcompress(pack_bins(record["m_focusBins"]))
    well_block = qcompress(pack_bins(record["m_wellScanBins"]))
    value = checksum(focus_block, well_block)
    segments = [
        ("fixed", qstringlist(record["recordLines"])
         + struct.pack(">iii", record["m_plateNumber"], record["m_wellNumber"],
                       record["m_focusBinSizeMicroSeconds"])),
        ("block", qbytearray(focus_block)),
        ("fixed", struct.pack(">i", record["m_wellScanBinSizeMicroSeconds"])),
        ("block", qbytearray(well_block)),
        ("fixed", struct.pack(">?diid", record["m_hasAlgResults"], record["m_baselineNoise"],
                              record["m_outerFocusPeakMicroSteps"], record["m_innerFocusPeakMicroSteps"],
                              record["m_temperatureC"])),
        ("checksum", struct.pack(">i", value)),
    ]
    tail = struct.pack(">i", record["m_outerFocusPeakCounts"])
    if version >= 3:
        tail += struct.pack(">iii", record["m_plateTypeIndex"], record["m_plateStatus"],
                            record["m_numTotalFailures"])
    if version >= 4:
        tail += qdatetime(record["m_startTime"])
        tail += struct.pack(">dii", record["m_plateTemperatureC"], record["m_numFocusFailures"],
                            record["m_numWellScanFailures"])
    if version >= 5:
        tail += struct.pack(">?", record["m_isExtendedScan"])
    segments.append(("fixed", tail))
    length = 8 + sum(len(data) for _, data in segments)
    return [("length", struct.pack(">q", length))] + segments, focus_block, well_block, value


HEADER_LINES = [
    "SerialNumber: SN-0042",
    "Description: Reference run \u00b5g/mL",
    "Template: <Test/>",
    "PlateTypes: Standard 96; Standard 384",
]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    all_records = records()
    reference = {"identifier": IDENTIFIER, "headerLines": HEADER_LINES, "files": {}}
    for version in (3, 4, 5):
        header = qstring(IDENTIFIER) + struct.pack(">i", version) + qstringlist(HEADER_LINES)
        data = header
        described = []
        segments = [{"kind": "fixed", "hex": header.hex()}]
        for record in all_records:
            parts, focus_block, well_block, value = encode_record(record, version)
            entry = dict(record)
            entry["m_startTime"] = (record["m_startTime"].strftime("%Y-%m-%dT%H:%M:%S.")
                                    + "%03dZ" % (record["m_startTime"].microsecond // 1000)
                                    if record["m_startTime"] is not None else None)
            entry["offset"] = len(data)
            entry["length"] = sum(len(part) for _, part in parts)
            entry["focusBlock"] = focus_block.hex()
            entry["wellScanBlock"] = well_block.hex()
            entry["checksum"] = value
            described.append(entry)
            for kind, part in parts:
                segments.append({"kind": kind, "hex": part.hex()})
                data += part
        name = "reference_v%d.dxd" % version
        with open(os.path.join(folder, name), "wb") as handle:
            handle.write(data)
        reference["files"][str(version)] = {"name": name, "size": len(data), "records": described}
        if version == 5:
            reference["segmentsV5"] = segments
    with open(os.path.join(folder, "reference.json"), "w") as handle:
        json.dump(reference, handle, indent=1, ensure_ascii=True)
        handle.write("\n")


if __name__ == "__main__":
    main()
