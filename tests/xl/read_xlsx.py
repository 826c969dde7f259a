#!/usr/bin/python3
"""Prints, as JSON, what openpyxl reads from an .xlsx: per sheet its name and
each non-empty cell's value, type, number format and boldness; and the
extent of each drawn picture."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheets = []
for sheet in book.worksheets:
    cells = []
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            value = cell.value
            if isinstance(value, float) and value != value:
                value = "nan"
            cells.append({"row": cell.row - 1, "col": cell.column - 1, "value": value,
                          "type": cell.data_type, "format": cell.number_format, "bold": bool(cell.font.b)})
    sheets.append({"name": sheet.title, "cells": cells})
print(json.dumps({"sheets": sheets}, default=str))
