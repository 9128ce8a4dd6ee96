#!/usr/bin/python3
"""openpyxl's side of the workbook interop tests.

write-sample OUT EXPECT   writes a workbook with openpyxl, reads it back with
                          openpyxl and lists what openpyxl sees, one cell a line
check-edited BEFORE AFTER checks the workbook we loaded, edited and saved
check-new PATH            checks a workbook our new-workbook writer made
check-saved BEFORE AFTER EDITS
                          checks that AFTER, our edited save of BEFORE, holds
                          every value BEFORE held and the edits listed in
                          EDITS (sheet, row, column, text; tab-separated)
"""

import datetime
import sys

import openpyxl
from openpyxl.styles import Alignment, Font, PatternFill


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def write_sample(path, expect_path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "values"
    ws.append(["순번", "근로자명", "금액", "비율", "참", "날짜", "시각", "기간", "오류"])
    ws["A2"] = 1
    ws["B2"] = "홍길동"
    ws["C2"] = 12345678901
    ws["D2"] = 0.125
    ws["E2"] = True
    ws["F2"] = datetime.datetime(2024, 3, 5, 10, 20, 30)
    ws["G2"] = datetime.time(12, 30, 0)
    ws["H2"] = datetime.timedelta(hours=30)
    ws["I2"] = "#N/A"
    ws["I2"].data_type = "e"
    ws["A3"] = 2
    ws["B3"] = "=1+1"
    ws["B3"].data_type = "s"
    ws["C3"] = 12.0
    ws["D3"] = -7.5e-7
    ws["E3"] = False
    ws["F3"] = datetime.date(1900, 2, 28)
    ws["C2"].number_format = "#,##0"
    ws["F2"].number_format = "yyyy-mm-dd hh:mm:ss"
    ws["D4"].font = Font(bold=True)
    ws["D4"].fill = PatternFill("solid", fgColor="EEF1EF")
    ws.row_dimensions[4].height = 30
    ws.column_dimensions["B"].width = 22

    header = wb.create_sheet("merged")
    header["A1"] = "산정보험료(해당월)①"
    header.merge_cells("A1:D1")
    header["E1"] = "순번"
    header.merge_cells("E1:E2")
    for i, text in enumerate(["근로자", "사업주", "직능", "합계"], start=1):
        header.cell(row=2, column=i, value=text)
    header["A3"] = "=SUM(B3:C3)"
    header["B3"] = 1
    header["C3"] = 2
    header["A4"] = "=SUM(B3:C3*2)"
    header.formula_attributes["A4"] = {"t": "array", "ref": "A4:A4"}
    wb.save(path)

    back = openpyxl.load_workbook(path)
    with open(expect_path, "w", encoding="utf-8") as out:
        for sheet in back.worksheets:
            out.write(f"sheet\t{sheet.title}\t{sheet.max_row}\t{sheet.max_column}\t"
                      + ",".join(sorted(str(r) for r in sheet.merged_cells.ranges)) + "\n")
            for row in sheet.iter_rows():
                for cell in row:
                    if cell.__class__.__name__ == "MergedCell":
                        continue
                    kind, text = describe(cell)
                    out.write(f"cell\t{cell.row}\t{cell.column}\t{kind}\t{text}\n")


def describe(cell):
    value = cell.value
    if cell.data_type == "f":
        return "formula", value
    if value is None:
        return "empty", ""
    if cell.data_type == "e":
        return "error", value
    if isinstance(value, bool):
        return "boolean", str(value)
    if isinstance(value, int):
        return "integer", str(value)
    if isinstance(value, float):
        return "real", repr(value)
    if isinstance(value, datetime.datetime):
        return "date_time", value.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(value, datetime.time):
        return "time", value.strftime("%H:%M:%S")
    if isinstance(value, datetime.timedelta):
        return "duration", str(value)
    return "text", str(value)


def style_of(cell):
    return (cell.font.b, cell.font.color.rgb if cell.font.color else None, cell.fill.fill_type,
            cell.fill.fgColor.rgb, cell.number_format, cell.alignment.horizontal, cell.border.left.style)


def check_edited(before_path, after_path):
    before = openpyxl.load_workbook(before_path)
    after = openpyxl.load_workbook(after_path)
    if before.sheetnames != after.sheetnames:
        fail(f"sheet names {after.sheetnames}")
    edits = {(2, 2): "수정됨", (3, 3): 42, (4, 4): None, (30, 1): "새 행", (30, 2): "=2+2"}
    for name in before.sheetnames:
        b, a = before[name], after[name]
        if sorted(map(str, b.merged_cells.ranges)) != sorted(map(str, a.merged_cells.ranges)):
            fail(f"merges of {name} changed")
        if b.column_dimensions["B"].width != a.column_dimensions["B"].width:
            fail(f"widths of {name} changed")
        for row in b.iter_rows():
            for cell in row:
                other = a.cell(row=cell.row, column=cell.column)
                if style_of(cell) != style_of(other):
                    fail(f"style of {name}!{cell.coordinate} changed")
                if name == "values" and (cell.row, cell.column) in edits:
                    continue
                if cell.value != other.value:
                    fail(f"value of {name}!{cell.coordinate}: {cell.value!r} became {other.value!r}")
    values = after["values"]
    for (row, column), expected in edits.items():
        cell = values.cell(row=row, column=column)
        if cell.value != expected or (expected is not None and cell.data_type not in ("s", "n")):
            fail(f"edited cell {cell.coordinate} holds {cell.value!r} ({cell.data_type})")
    if values.row_dimensions[4].height != 30:
        fail("row height lost")


def check_new(path):
    wb = openpyxl.load_workbook(path)
    if wb.sheetnames != ["양식", "둘째"]:
        fail(f"sheet names {wb.sheetnames}")
    ws = wb["양식"]
    title = ws["A1"]
    if title.value != "방과후강사 일괄등록 양식" or not title.font.b or title.font.sz != 14:
        fail("title font")
    if title.font.color.rgb[-6:] != "FFFFFF" or title.fill.fill_type != "solid" or title.fill.fgColor.rgb[-6:] != "1D2A3A":
        fail(f"title colours {title.font.color.rgb} {title.fill.fgColor.rgb}")
    if title.alignment.horizontal != "center" or title.alignment.vertical != "center":
        fail("title alignment")
    if [str(r) for r in ws.merged_cells.ranges] != ["A1:F1"]:
        fail(f"merges {ws.merged_cells.ranges}")
    if ws.row_dimensions[1].height != 28:
        fail("row height")
    if abs(ws.column_dimensions["B"].width - 20) > 1:
        fail(f"width {ws.column_dimensions['B'].width}")
    header = ws["A3"]
    if not header.alignment.wrap_text or header.value != "성명":
        fail("header wrap")
    if ws["B4"].number_format != "@" or ws["D5"].number_format != "#,##0" or ws["D5"].value != 1234567:
        fail("number formats")
    if ws["A4"].value != "=1+1" or ws["A4"].data_type != "s":
        fail(f"text became {ws['A4'].data_type}")
    if ws["C4"].value != "0012" or ws["C4"].data_type != "s":
        fail("digits lost as text")
    if ws.freeze_panes != "A4":
        fail(f"panes {ws.freeze_panes}")
    if ws.auto_filter.ref != "A3:F13":
        fail(f"filter {ws.auto_filter.ref}")
    if ws["D5"].alignment.horizontal != "right":
        fail("right alignment")


def values_of(book):
    return {(sheet.title, cell.row, cell.column): cell.value
            for sheet in book.worksheets for row in sheet.iter_rows() for cell in row if cell.value is not None}


def check_saved(before_path, after_path, edits_path):
    edits = {}
    with open(edits_path, encoding="utf-8") as lines:
        for line in lines:
            sheet, row, column, text = line.rstrip("\n").split("\t")
            edits[(sheet, int(row), int(column))] = text
    before = openpyxl.load_workbook(before_path)
    after = openpyxl.load_workbook(after_path)
    if before.sheetnames != after.sheetnames:
        fail(f"sheet names {before.sheetnames} became {after.sheetnames}")
    expected = values_of(before)
    expected.update(edits)
    actual = values_of(after)
    for key in sorted(set(expected) | set(actual)):
        if expected.get(key) != actual.get(key):
            fail(f"{key}: {expected.get(key)!r} became {actual.get(key)!r}")
    if not actual:
        fail("the saved workbook holds no values")


def main():
    command = sys.argv[1]
    if command == "write-sample":
        write_sample(sys.argv[2], sys.argv[3])
    elif command == "check-edited":
        check_edited(sys.argv[2], sys.argv[3])
    elif command == "check-new":
        check_new(sys.argv[2])
    elif command == "check-saved":
        check_saved(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        fail(f"unknown command {command}")


if __name__ == "__main__":
    main()
