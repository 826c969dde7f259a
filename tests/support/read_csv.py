#!/usr/bin/env python3
"""Reads a delimited-text file with Python's csv module and prints its rows
as a JSON array of arrays of strings: an independent reader for the tests.
The tests ask read_back.py, which serves read_rows() from one process.

Usage: read_csv.py FILE DELIMITER   (DELIMITER "tab" for a tab)
The file is read as UTF-8 and must not start with a byte-order mark."""
import csv
import json
import sys


class ByteOrderMarkFound(ValueError):
    pass


def read_rows(path, delimiter):
    if delimiter == "tab":
        delimiter = "\t"
    with open(path, "rb") as raw:
        if raw.read(3) == b"\xef\xbb\xbf":
            raise ByteOrderMarkFound("byte-order mark found")
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f, delimiter=delimiter, quotechar='"', doublequote=True, strict=True))


if __name__ == "__main__":
    try:
        rows = read_rows(sys.argv[1], sys.argv[2])
    except ByteOrderMarkFound as error:
        sys.exit(str(error))
    json.dump(rows, sys.stdout, ensure_ascii=False)
