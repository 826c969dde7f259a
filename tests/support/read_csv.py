#!/usr/bin/env python3
"""Reads a delimited-text file with Python's csv module and prints its rows
as a JSON array of arrays of strings: an independent reader for the tests.

Usage: read_csv.py FILE DELIMITER   (DELIMITER "tab" for a tab)
The file is read as UTF-8 and must not start with a byte-order mark."""
import csv
import json
import sys

path, delimiter = sys.argv[1], sys.argv[2]
if delimiter == "tab":
    delimiter = "\t"
with open(path, "rb") as raw:
    if raw.read(3) == b"\xef\xbb\xbf":
        sys.exit("byte-order mark found")
with open(path, newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f, delimiter=delimiter, quotechar='"', doublequote=True, strict=True))
json.dump(rows, sys.stdout, ensure_ascii=False)
