"""Reads the filled monthly report and the three data-entry forms with
openpyxl and checks what a spreadsheet program shows.

usage: report_forms_check.py report PATH EXPECTED.tsv STYLE_SOURCE_ROW
       report_forms_check.py prefix SOURCE TARGET
       report_forms_check.py bulk PATH
       report_forms_check.py payment PATH INSTRUCTOR_COUNT
       report_forms_check.py opening PATH INSTRUCTOR_COUNT
"""
import re
import sys
import zipfile

import openpyxl

SPREADSHEET_NAMESPACE = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
UNPREFIXED_TAG = re.compile(r"<(/?)([A-Za-z_][\w.-]*)(?=[\s/>])")


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def expect(condition, message):
    if not condition:
        fail(message)


def style_of(cell):
    return (repr(cell.font), repr(cell.fill), repr(cell.border), repr(cell.alignment), repr(cell.protection),
            cell.number_format)


def check_report(path, expected_path, source_row):
    with open(expected_path, encoding="utf-8") as expected_file:
        expected = [line.rstrip("\n").split("\t") for line in expected_file if line.strip("\n")]
    sheet = openpyxl.load_workbook(path).active
    expect(sheet.title == "sheet", f"sheet {sheet.title}")
    expect({str(r) for r in sheet.merged_cells.ranges} == {"A1:F1"}, "merges")
    for index, values in enumerate(expected):
        row = 3 + index
        for column, value in enumerate(values, start=1):
            cell = sheet.cell(row, column)
            if value == "":
                expect(cell.value is None, f"{cell.coordinate} should be empty, is {cell.value!r}")
            else:
                expect(cell.data_type == "s" and cell.value == value,
                       f"{cell.coordinate} is {cell.value!r} ({cell.data_type}), not the text {value!r}")
    last = 2 + len(expected)
    expect(sheet.max_row == max(last, source_row), f"max row {sheet.max_row}")
    source_height = sheet.row_dimensions[source_row].height
    source_hidden = bool(sheet.row_dimensions[source_row].hidden)
    for row in range(source_row + 1, last + 1):
        for column in range(1, 7):
            expect(style_of(sheet.cell(row, column)) == style_of(sheet.cell(source_row, column)),
                   f"style of {sheet.cell(row, column).coordinate}")
        expect(sheet.row_dimensions[row].height == source_height, f"height of row {row}")
        expect(bool(sheet.row_dimensions[row].hidden) == source_hidden, f"hidden flag of row {row}")


def check_title(sheet, text, last_column):
    cell = sheet["A1"]
    expect(cell.value == text, f"{sheet.title}: title {cell.value!r}")
    expect(f"A1:{last_column}1" in {str(r) for r in sheet.merged_cells.ranges}, f"{sheet.title}: title merge")
    expect(cell.font.b and cell.font.sz == 14 and cell.font.color.rgb.endswith("FFFFFF"), f"{sheet.title}: title font")
    expect(cell.fill.fill_type == "solid" and cell.fill.fgColor.rgb.endswith("1D2A3A"), f"{sheet.title}: title fill")
    expect(cell.alignment.horizontal == "center" and cell.alignment.vertical == "center", f"{sheet.title}: title align")
    expect(sheet.row_dimensions[1].height == 28, f"{sheet.title}: title height")


def check_headers(sheet, row, headers):
    for column, text in enumerate(headers, start=1):
        cell = sheet.cell(row, column)
        expect(cell.value == text, f"header {cell.coordinate} {cell.value!r}")
        expect(cell.font.b and cell.font.color.rgb.endswith("1D2A3A"), f"header font {cell.coordinate}")
        expect(cell.fill.fill_type == "solid" and cell.fill.fgColor.rgb.endswith("EEF1EF"),
               f"header fill {cell.coordinate}")
        expect(cell.alignment.horizontal == "center" and cell.alignment.vertical == "center"
               and cell.alignment.wrap_text, f"header alignment {cell.coordinate}")


def check_guidance(sheet, row, last_column, text, height):
    cell = sheet.cell(row, 1)
    expect(cell.value == text, f"guidance {cell.value!r}")
    expect(f"A{row}:{last_column}{row}" in {str(r) for r in sheet.merged_cells.ranges}, "guidance merge")
    expect(cell.alignment.wrap_text and cell.alignment.vertical == "center", "guidance alignment")
    if height is not None:
        expect(sheet.row_dimensions[row].height == height, f"guidance height {sheet.row_dimensions[row].height}")


def check_widths(sheet, widths):
    for letter, width in zip("ABCDEFGH", widths):
        actual = sheet.column_dimensions[letter].width
        expect(abs(actual - width) < 0.75, f"{sheet.title}: width of {letter} is {actual}, not {width}")


def check_frame(sheet, frozen, filter_range):
    expect(sheet.freeze_panes == frozen, f"{sheet.title}: frozen at {sheet.freeze_panes}")
    expect(sheet.auto_filter.ref == filter_range, f"{sheet.title}: filter {sheet.auto_filter.ref}")
    expect(sheet.protection.sheet is False, f"{sheet.title}: protected")


def check_bulk(path):
    book = openpyxl.load_workbook(path)
    expect(book.sheetnames == ["강사일괄등록"], f"sheets {book.sheetnames}")
    sheet = book.active
    check_title(sheet, "방과후강사 일괄등록 양식", "F")
    check_guidance(sheet, 2, "F", "직종부호는 방과후학교 강사 951, 유치원·어린이집 정규과정 강사 981입니다. 951은 취득일이 "
                   "필수이고 981은 비워도 됩니다. 계약 시작일은 모두 YYYY-MM-DD로 입력하세요.", 32)
    check_headers(sheet, 3, ["성명", "주민등록번호", "강좌", "직종부호", "노무제공자 취득일", "계약 시작일"])
    check_widths(sheet, [18, 20, 24, 14, 22, 18])
    check_frame(sheet, "A4", "A3:F13")
    for row in range(4, 14):
        for column, text_typed in zip(range(1, 7), [False, True, False, True, True, True]):
            cell = sheet.cell(row, column)
            expect(cell.number_format == ("@" if text_typed else "General"), f"format of {cell.coordinate}")
            expect(cell.value is None, f"{cell.coordinate} pre-filled")


def check_payment(path, count):
    book = openpyxl.load_workbook(path)
    expect(book.sheetnames == ["월지급공제"], f"sheets {book.sheetnames}")
    sheet = book.active
    check_title(sheet, "방과후강사 월 지급·공제 입력양식", "F")
    expect(sheet["A2"].value == "대상월" and sheet["B2"].value == "2025-03" and sheet["B2"].data_type == "s", "month")
    check_guidance(sheet, 3, "F", "금액은 원 단위 정수로 입력하고 성명·강좌·강사ID는 바꾸지 마세요.", None)
    check_headers(sheet, 4, ["강사ID", "성명", "강좌", "실제 지급액", "고용보험 공제액", "산재보험 공제액"])
    check_widths(sheet, [11, 18, 24, 18, 20, 20])
    check_frame(sheet, "A5", f"A4:F{max(5, 4 + count)}")
    for row in range(5, 5 + count):
        expect(isinstance(sheet.cell(row, 1).value, int), f"id of row {row}")
        expect(sheet.cell(row, 2).data_type == "s" and sheet.cell(row, 3).data_type == "s", f"texts of row {row}")
        for column in range(4, 7):
            cell = sheet.cell(row, column)
            expect(cell.value is None and cell.number_format == "#,##0" and cell.alignment.horizontal == "right",
                   f"amount cell {cell.coordinate}")


def check_opening(path, count):
    book = openpyxl.load_workbook(path)
    expect(book.sheetnames == ["기초잔액"], f"sheets {book.sheetnames}")
    sheet = book.active
    check_title(sheet, "방과후강사 보험 기초잔액 양식", "H")
    check_guidance(sheet, 2, "H", "앱 사용 직전 달 말 기준 잔액을 입력하세요. 미납은 양수(+), 초과납부·환급 대상은 음수(-)입니다. "
                   "식별정보 열은 변경하지 마세요.", 34)
    check_headers(sheet, 3, ["강사ID", "성명", "생년월일", "강좌", "상태", "기준월", "고용 기초잔액", "산재 기초잔액"])
    check_widths(sheet, [12, 18, 16, 24, 12, 14, 18, 18])
    check_frame(sheet, "A4", f"A3:H{max(4, 3 + count)}")
    text_typed = [True, False, True, False, False, True, True, True]
    for row in range(4, 4 + count):
        expect(isinstance(sheet.cell(row, 1).value, int), f"id of row {row}")
        for column in range(1, 9):
            cell = sheet.cell(row, column)
            expect(cell.number_format == ("@" if text_typed[column - 1] else "General"), f"format of {cell.coordinate}")
        expect(all(sheet.cell(row, column).value is None for column in range(6, 9)), f"balances of row {row}")


def prefix_parts(source, target):
    """Writes SOURCE again with every part in the SpreadsheetML namespace
    binding it to the prefix x, as .NET generators write workbooks."""
    default = f'xmlns="{SPREADSHEET_NAMESPACE}"'
    with zipfile.ZipFile(source) as original, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as prefixed:
        for info in original.infolist():
            data = original.read(info)
            if default.encode() in data:
                text = data.decode("utf-8").replace(default, f'xmlns:x="{SPREADSHEET_NAMESPACE}"')
                data = UNPREFIXED_TAG.sub(lambda m: f"<{m.group(1)}x:{m.group(2)}", text).encode("utf-8")
            prefixed.writestr(info, data)
    sheet = openpyxl.load_workbook(target).active
    expect(sheet["B2"].value == "성명", "the prefixed template no longer reads as the form")


commands = {
    "prefix": lambda args: prefix_parts(args[0], args[1]),
    "report": lambda args: check_report(args[0], args[1], int(args[2])),
    "bulk": lambda args: check_bulk(args[0]),
    "payment": lambda args: check_payment(args[0], int(args[1])),
    "opening": lambda args: check_opening(args[0], int(args[1])),
}
commands[sys.argv[1]](sys.argv[2:])
