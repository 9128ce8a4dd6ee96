"""Reads the period summary and a settlement statement with openpyxl and
checks what a spreadsheet program shows: sheets, titles, merges, widths,
fonts, fills and number formats.

usage: report_workbooks_check.py SUMMARY.xlsx STATEMENT.xlsx
"""
import sys

import openpyxl


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def expect(condition, message):
    if not condition:
        fail(message)


def check_title(sheet, text, last_column):
    cell = sheet["A1"]
    expect(cell.value == text, f"{sheet.title}: title {cell.value!r}")
    expect(f"A1:{last_column}1" in {str(r) for r in sheet.merged_cells.ranges}, f"{sheet.title}: title merge")
    expect(cell.font.b and cell.font.sz == 14, f"{sheet.title}: title font")
    expect(cell.font.color.rgb.endswith("FFFFFF"), f"{sheet.title}: title colour")
    expect(cell.fill.fill_type == "solid" and cell.fill.fgColor.rgb.endswith("1D2A3A"), f"{sheet.title}: title fill")
    expect(cell.alignment.horizontal == "center" and cell.alignment.vertical == "center", f"{sheet.title}: title align")
    expect(sheet.row_dimensions[1].height == 28, f"{sheet.title}: title height")


def check_header(cell, wrapped):
    expect(cell.font.b and cell.font.color.rgb.endswith("1D2A3A"), f"header font {cell.coordinate}")
    expect(cell.fill.fill_type == "solid" and cell.fill.fgColor.rgb.endswith("EEF1EF"), f"header fill {cell.coordinate}")
    expect(cell.alignment.horizontal == "center" and cell.alignment.vertical == "center", f"header align {cell.coordinate}")
    expect(bool(cell.alignment.wrap_text) == wrapped, f"header wrap {cell.coordinate}")


def check_widths(sheet, widths):
    for letter, width in widths.items():
        actual = sheet.column_dimensions[letter].width
        expect(abs(actual - width) < 0.75, f"{sheet.title}: width of {letter} is {actual}, not {width}")


def check_summary(path):
    book = openpyxl.load_workbook(path)
    expect(book.sheetnames == ["강사월별", "강사누계", "월합계"], f"sheets {book.sheetnames}")
    monthly, totals, months = book.worksheets
    check_title(monthly, "보험정산집계 2025-01 ~ 2025-03", "J")
    check_title(totals, "강사별 누계", "L")
    check_title(months, "월별 합계", "I")
    for sheet, last in ((monthly, 10), (totals, 12), (months, 9)):
        for column in range(1, last + 1):
            check_header(sheet.cell(3, column), True)
        expect(sheet.freeze_panes is None and sheet.auto_filter.ref is None, f"{sheet.title}: panes or filter")
    check_widths(monthly, {"A": 12, "B": 16, "C": 20, "D": 14, "J": 14})
    check_widths(totals, {"A": 16, "B": 20, "C": 12, "D": 14, "E": 14, "K": 22, "L": 22})
    check_widths(months, {"A": 12, "B": 10, "C": 14, "I": 14})
    expect(monthly["D4"].value == 300000 and monthly["D4"].number_format == "#,##0", "money cell")
    expect(monthly["B5"].value == '=HYPERLINK("x")' and monthly["B5"].data_type == "s", "text stays text")
    expect(months["B4"].value == 2 and months["B4"].number_format == "General", "head count is a plain number")


def check_statement(path):
    book = openpyxl.load_workbook(path)
    expect(book.sheetnames == ["정산명세서"], f"sheets {book.sheetnames}")
    sheet = book.active
    check_title(sheet, "보험료 정산 명세서", "G")
    check_widths(sheet, {"A": 28, "B": 14, "G": 14})
    merges = {str(r) for r in sheet.merged_cells.ranges}
    expect(merges == {"A1:G1", "A2:G2", "A3:G3", "A11:G11"}, f"merges {merges}")
    for column in range(1, 8):
        check_header(sheet.cell(5, column), False)
    expect(sheet["A3"].data_type == "s" and sheet["A3"].value.startswith("성명 =김하늘"), "identity line")
    expect(sheet["D9"].value == -2900 and sheet["D9"].number_format == "#,##0", "total")


check_summary(sys.argv[1])
check_statement(sys.argv[2])
