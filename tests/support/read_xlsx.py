#!/usr/bin/python3
"""Prints, as JSON, what openpyxl reads from an .xlsx: per sheet its name and
each non-empty cell's value, type, number format and boldness, and the value
a spreadsheet shows without recalculating ("shown": an error cell's "#NUM!").
The tests ask read_back.py, which serves read_workbook() from one process."""
import json
import sys

import openpyxl


def plain(value):
    if isinstance(value, float) and value != value:
        return "nan"
    return value


def read_workbook(path):
    book = openpyxl.load_workbook(path)
    shown_book = openpyxl.load_workbook(path, data_only=True)
    sheets = []
    for sheet in book.worksheets:
        shown_sheet = shown_book[sheet.title]
        cells = []
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                shown = shown_sheet.cell(row=cell.row, column=cell.column)
                cells.append({"row": cell.row - 1, "col": cell.column - 1, "value": plain(cell.value),
                              "type": cell.data_type, "format": cell.number_format, "bold": bool(cell.font.b),
                              "shown": plain(shown.value), "shownType": shown.data_type})
        sheets.append({"name": sheet.title, "cells": cells})
    return {"sheets": sheets}


if __name__ == "__main__":
    print(json.dumps(read_workbook(sys.argv[1]), default=str))
