#!/usr/bin/python3
"""Prints, as JSON, what xlrd reads from an .xls: per sheet its name and each
cell that holds a number, a date, a boolean or text ("number" with its value,
dates as their serial, booleans as 0 or 1; "text" with its text)."""
import json
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], on_demand=True)
sheets = []
for index in range(book.nsheets):
    sheet = book.sheet_by_index(index)
    cells = []
    for row in range(sheet.nrows):
        for col in range(sheet.ncols):
            cell = sheet.cell(row, col)
            if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE, xlrd.XL_CELL_BOOLEAN):
                cells.append({"row": row, "col": col, "type": "number", "value": float(cell.value)})
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                cells.append({"row": row, "col": col, "type": "text", "value": cell.value})
    sheets.append({"name": sheet.name, "cells": cells})
    book.unload_sheet(index)
print(json.dumps({"sheets": sheets}))
