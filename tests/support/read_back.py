#!/usr/bin/python3
"""Serves the tests' independent read-backs from one Python process, so a
test program pays Python's start (and openpyxl's import) once, not once per
file. One JSON request a line on stdin, one JSON answer a line on stdout,
until stdin closes:
  {"read": "workbook", "path": P}      -> what read_xlsx.py prints for P
  {"read": "part", "path": P, "part": N} -> zip part N of P, base64
  {"read": "names", "path": P}         -> the names of P's zip parts
  {"read": "xml", "path": P}           -> "part: reason" for each XML part
                                          of P that expat refuses
  {"read": "csv", "path": P, "delimiter": D} -> the rows read_csv.py prints
The answer is {"result": ...}, or {"error": the traceback} when the read
failed; either way the server goes on with the next request."""
import base64
import json
import sys
import traceback
import xml.etree.ElementTree
import zipfile


def workbook(request):
    # Imported on first use: openpyxl's import is most of Python's start.
    import read_xlsx
    return read_xlsx.read_workbook(request["path"])


def part(request):
    with zipfile.ZipFile(request["path"]) as package:
        return base64.b64encode(package.read(request["part"])).decode("ascii")


def names(request):
    with zipfile.ZipFile(request["path"]) as package:
        return package.namelist()


def malformed(request):
    # expat is strict XML 1.0: a character XML forbids is an error, where
    # a lenient reader might let it pass.
    refused = []
    with zipfile.ZipFile(request["path"]) as package:
        for name in package.namelist():
            if not (name.endswith(".xml") or name.endswith(".rels")):
                continue
            try:
                xml.etree.ElementTree.fromstring(package.read(name))
            except xml.etree.ElementTree.ParseError as error:
                refused.append("%s: %s" % (name, error))
    return refused


def rows(request):
    import read_csv
    return read_csv.read_rows(request["path"], request["delimiter"])


READERS = {"workbook": workbook, "part": part, "names": names, "xml": malformed, "csv": rows}


def main():
    for line in sys.stdin:
        try:
            request = json.loads(line)
            answer = {"result": READERS[request["read"]](request)}
        except Exception:
            answer = {"error": traceback.format_exc()}
        # One line each: json.dumps escapes every newline inside a string.
        sys.stdout.write(json.dumps(answer, default=str) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
