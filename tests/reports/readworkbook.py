#!/usr/bin/python3
"""Prints a workbook as JSON for the tests: per sheet its name, direction,
frozen cell, column widths, merged ranges, how it prints (orientation,
paper, fit to pages, rows repeated on each page) and every cell with its
type (s text, n number), whether it wraps and its font size in points, read
with openpyxl as another program would; the page's margins in inches."""
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def main(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        rows = []
        for row in ws.iter_rows():
            rows.append([[c.value, c.data_type, bool(c.alignment.wrap_text), c.font.sz] if c.value is not None else None
                         for c in row])
        widths = []
        for i in range(1, ws.max_column + 1):
            dim = ws.column_dimensions.get(get_column_letter(i))
            widths.append(dim.width if dim is not None and dim.customWidth else None)
        sheets.append({
            "name": ws.title,
            "rtl": bool(ws.sheet_view.rightToLeft),
            "freeze": ws.freeze_panes,
            "widths": widths,
            "merged": sorted(str(r) for r in ws.merged_cells.ranges),
            "rows": rows,
            "print": {
                "orientation": ws.page_setup.orientation,
                "paper": int(ws.page_setup.paperSize) if ws.page_setup.paperSize is not None else None,
                "fitToPage": bool(ws.sheet_properties.pageSetUpPr is not None
                                  and ws.sheet_properties.pageSetUpPr.fitToPage),
                # absent, each is 1 page
                "fitWidth": int(ws.page_setup.fitToWidth) if ws.page_setup.fitToWidth is not None else 1,
                "fitHeight": int(ws.page_setup.fitToHeight) if ws.page_setup.fitToHeight is not None else 1,
                "titleRows": ws.print_title_rows,
                "margins": [ws.page_margins.left, ws.page_margins.right],
            },
        })
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
