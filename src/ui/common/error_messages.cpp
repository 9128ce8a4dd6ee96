/*
 * Turns a failure into the text shown to the user. A constant table pairs error codes with Korean
 * messages, and a compile-time check keeps it in the order its binary search relies on. For an
 * exception, the code it carries is extracted first and looked up in the table; an unlisted code
 * is shown after a fixed prefix, and a failure without a usable code gets one generic sentence. A
 * failure held in a std::exception_ptr is rethrown to recover its type and then takes the same
 * path. The table is the only shared state and is never modified, so calls may come in any order.
 */
#include "ui/common/error_messages.h"

#include "common/coded_error.h"
#include "storage/paths.h"
#include "storage/schema.h"

#include <algorithm>
#include <string>

namespace orvane::ui {

// Rows stand in ascending byte order of their codes, and a new row goes where that order puts it,
// not at the end or beside a related topic. An underscore (0x5F) sorts before lowercase letters,
// so "month_is_closed" precedes "monthly_payment_headers_changed". The row count is part of the
// type and changes with every row added or removed. Limits quoted in a message, such as 4 to 8
// characters for the app password or 500 pasted rows, are plain text and do not follow the checks
// they describe. Adjacent literals join without a separator, so a space at a break belongs inside
// the quotes.
constexpr std::array<ErrorMessage, 179> ERROR_MESSAGES = {{
    {"already_running", "이미 실행 중입니다. 이 데이터 폴더를 쓰는 Orvane 창이 열려 있으니 그 창을 사용하세요."},
    {"amount_missing",
     "엑셀에 지급액이나 공제액이 빈 행이 있습니다. 모든 행에 지급액과 공제액을 입력하고(없으면 0) 다시 불러오세요."},
    {"amount_must_be_nonnegative", "금액은 0원 이상이어야 합니다. 음수가 아닌 금액으로 고쳐 입력하세요."},
    {"amount_sum_overflow", "금액 합계가 계산할 수 있는 범위를 넘었습니다. 지급·공제·납부 금액이 올바른지 확인하세요."},
    {"app_lock_data_invalid", "앱 비밀번호 설정을 확인할 수 없습니다."},
    {"app_lock_write_failed",
     "앱 비밀번호 설정을 저장하지 못했습니다. 데이터 폴더의 디스크 공간과 쓰기 권한을 확인한 뒤 다시 시도하세요."},
    {"app_password_incorrect", "현재 앱 비밀번호가 맞지 않습니다. 앱을 시작할 때 쓰는 비밀번호를 다시 입력하세요."},
    {"app_password_mismatch", "앱 비밀번호 확인이 일치하지 않습니다. 같은 비밀번호를 두 번 입력하세요."},
    {"app_password_too_long", "앱 비밀번호는 8자 이하여야 합니다. 4~8자로 다시 입력하세요."},
    {"app_password_too_short", "앱 비밀번호는 4자 이상이어야 합니다. 4~8자로 다시 입력하세요."},
    {"backup_authentication_failed", "백업 암호가 틀리거나 파일이 변조되었습니다. 백업을 만들 때 정한 암호로 다시 "
                                     "시도하세요. 현재 데이터는 그대로입니다."},
    {"backup_creation_failed",
     "백업을 만들지 못했습니다. 저장 위치의 디스크 공간과 쓰기 권한을 확인하고 다시 만드세요."},
    {"backup_crypto_unavailable", "이 PC에서 백업 암호화 기능을 쓸 수 없어 백업을 만들거나 복원하지 못했습니다. "
                                  "Orvane을 다시 설치한 뒤 시도하세요."},
    {"backup_database_invalid",
     "백업 데이터베이스가 손상되었습니다. 다른 백업 파일을 선택하세요. 현재 데이터는 그대로입니다."},
    {"backup_encryption_failed", "백업을 암호화하지 못했습니다. 앱을 다시 시작한 뒤 백업을 다시 만드세요."},
    {"backup_extension_invalid",
     "백업 파일 확장자가 올바르지 않습니다. 이름이 .vrnbak으로 끝나는 백업 파일을 선택하세요."},
    {"backup_kdf_invalid",
     "백업 파일의 암호 설정을 읽을 수 없습니다. 파일이 손상되었을 수 있으니 다른 백업 파일을 선택하세요."},
    {"backup_key_derivation_failed", "백업 암호를 처리하지 못했습니다. 앱을 다시 시작한 뒤 다시 시도하세요."},
    {"backup_password_mismatch", "입력한 백업 암호가 서로 다릅니다. 같은 암호를 두 번 입력하세요."},
    {"backup_password_too_long", "백업 암호가 너무 깁니다. 더 짧은 암호로 다시 입력하세요."},
    {"backup_password_too_short", "백업 암호는 8자 이상이어야 합니다. 8자 이상으로 다시 입력하세요."},
    {"backup_payload_invalid", "백업 내용이 손상되었습니다. 다른 백업 파일을 선택하세요. 현재 데이터는 그대로입니다."},
    {"backup_payload_size_invalid",
     "백업 파일의 크기가 올바르지 않습니다. 파일이 잘렸거나 손상되었을 수 있으니 다른 백업 파일을 선택하세요."},
    {"backup_restore_failed",
     "백업을 복원하지 못했습니다. 현재 데이터는 유지됩니다. 다른 백업 파일로 다시 시도하세요."},
    {"backup_restore_rollback_failed", "복원 중 오류가 발생했습니다. 자동 보존본을 확인하세요."},
    {"backup_schema_unsupported",
     "이 버전에서 복원할 수 없는 백업입니다. 백업을 만든 것과 같거나 더 새 버전의 Orvane에서 복원하세요."},
    {"backup_target_exists", "같은 이름의 백업 파일이 이미 있습니다. 다른 파일 이름을 정해 다시 저장하세요."},
    {"backup_write_failed",
     "백업 파일을 저장하지 못했습니다. 저장 위치의 디스크 공간과 쓰기 권한을 확인하고 다시 만드세요."},
    {"business_rule_version_conflict", "이 데이터에 기록된 신고 계산 규칙이 이 버전의 규칙과 다릅니다. 신고를 만든 "
                                       "것과 같은 버전의 Orvane을 사용하세요."},
    {"contract_end_before_start", "계약 종료일이 계약 시작일보다 앞섭니다. 두 날짜를 확인해 고치세요."},
    {"data_after_total_row",
     "엑셀의 합계 행 아래에 다른 행이 있습니다. 공단에서 내려받은 파일을 고치지 말고 그대로 선택하세요."},
    {"database_check_pending",
     "시작할 때 하는 데이터 파일 점검이 아직 끝나지 않아 저장하지 않았습니다. 잠시 뒤 다시 저장하세요."},
    {"database_damaged", "현재 데이터 파일(data.db)이 손상되었거나 Orvane 데이터가 아닙니다. 설정 화면에서 암호 백업을 "
                         "복원하세요. 복원하면 지금 파일은 백업 폴더에 복원 전 보존본으로 남습니다."},
    {"date_missing", "필수 날짜를 입력하세요. 981 직종의 취득일만 비울 수 있습니다."},
    {"declared_total_mismatch",
     "엑셀의 합계 행이 각 행을 더한 값과 다릅니다. 공단에서 내려받은 파일을 고치지 말고 그대로 선택하세요."},
    {"directory_sync_failed",
     "파일을 저장했지만 디스크에 기록됐는지 확인하지 못했습니다. 저장 위치를 확인하고 다시 저장하세요."},
    {"disk_full",
     "저장 공간이 부족해 저장하지 못했습니다. 바뀐 내용은 없습니다. 디스크에서 필요 없는 파일을 지워 공간을 "
     "확보하거나 공간이 넉넉한 다른 위치를 선택한 뒤 다시 시도하세요."},
    {"dpapi_unavailable", "이 PC에서 강사 정보 암호화 기능을 쓸 수 없습니다. Windows 사용자 계정으로 로그인했는지 "
                          "확인하고 앱을 다시 시작하세요."},
    {"employment_header_structure_changed",
     "고용보험 고지 양식과 구성이 다릅니다. 공단에서 내려받은 고용보험 고지 파일을 그대로 선택하세요."},
    {"employment_notice_looks_industrial",
     "이 파일은 산재보험 고지로 보입니다. 보험을 산재보험으로 바꾼 뒤 다시 미리보기하세요."},
    {"encrypted_xlsx_not_supported",
     "암호가 걸린 엑셀은 불러올 수 없습니다. 엑셀에서 암호를 해제해 저장한 뒤 다시 선택하세요."},
    {"ended_instructor_requires_contract_end", "퇴직한 강사는 계약 종료일을 입력하세요."},
    {"expense_rate_change_conflicts_with_report", "이 시작월 이후의 월보수 신고가 지금 비율로 이미 만들어졌습니다. "
                                                  "마지막 신고월보다 뒤의 달을 적용 시작월로 정하세요."},
    {"expense_rate_missing",
     "선택한 월에 적용할 필요경비율이 없습니다. 설정 화면의 '적용 이력 추가'에서 그 달부터 적용할 비율을 추가하세요."},
    {"expense_rate_note_too_long", "메모는 500자까지 입력할 수 있습니다. 메모를 줄여 다시 추가하세요."},
    {"expense_rate_out_of_range", "필요경비율은 0%에서 100% 사이여야 합니다. 16.5처럼 백분율로 입력하세요."},
    {"expense_rate_overlap", "적용 기간이 기존 필요경비율과 겹칩니다. 필요경비율 이력을 확인하고 마지막 시작월보다 "
                             "뒤의 달을 적용 시작월로 정하세요."},
    {"expense_rate_period_reversed", "종료월이 시작월보다 앞섭니다. 적용 시작월을 확인하세요."},
    {"expense_rate_precision_exceeded", "필요경비율의 소수점 아래 자릿수가 너무 많습니다. 16.5처럼 짧게 입력하세요."},
    {"expense_rate_start_not_after_latest", "적용 시작월은 가장 최근 필요경비율의 시작월보다 뒤여야 합니다. 필요경비율 "
                                            "이력을 확인하고 더 뒤의 달을 고르세요."},
    {"file_exists", "같은 이름의 파일이 이미 있습니다. 다른 파일 이름을 정해 다시 저장하세요."},
    {"file_move_failed", "파일을 제자리로 옮기지 못했습니다. 그 파일이 엑셀 등에서 열려 있으면 닫고 다시 시도하세요."},
    {"file_permissions_failed", "파일 권한을 설정하지 못했습니다. 저장 위치의 쓰기 권한을 확인하고 다시 시도하세요."},
    {"file_read_failed",
     "파일을 읽지 못했습니다. 파일이 있는지, 다른 프로그램에서 열려 있지 않은지 확인하고 다시 선택하세요."},
    {"file_remove_failed", "파일을 지우지 못했습니다. 그 파일이 엑셀 등에서 열려 있으면 닫고 다시 시도하세요."},
    {"file_replace_failed",
     "기존 파일을 바꾸지 못했습니다. 그 파일이 엑셀에서 열려 있으면 닫거나, 다른 파일 이름으로 저장하세요."},
    {"file_write_failed",
     "파일을 저장하지 못했습니다. 저장 위치의 디스크 공간과 쓰기 권한을 확인하거나 다른 위치를 고르세요."},
    {"folder_create_failed", "폴더를 만들지 못했습니다. 저장 위치의 쓰기 권한을 확인하거나 다른 위치를 고르세요."},
    {"folder_not_writable",
     "폴더에 쓸 수 없어 저장하지 못했습니다. 바뀐 내용은 없습니다. 폴더나 드라이브가 읽기 전용인지, "
     "파일이 다른 프로그램에서 열려 있는지 확인하거나 쓸 수 있는 다른 폴더를 선택한 뒤 다시 시도하세요."},
    {"industrial_header_structure_changed",
     "산재보험 고지 양식과 구성이 다릅니다. 공단에서 내려받은 산재보험 고지 파일을 그대로 선택하세요."},
    {"industrial_notice_looks_employment",
     "이 파일은 고용보험 고지로 보입니다. 보험을 고용보험으로 바꾼 뒤 다시 미리보기하세요."},
    {"industrial_worker_type_invalid", "산재보험 고지에 근로자구분이 '산재 노무제공자 월보수'가 아닌 행이 있습니다. "
                                       "노무제공자 산재보험 고지 파일을 선택하세요."},
    {"input_file_size_invalid", "파일이 비었거나 허용 크기를 넘었습니다. 올바른 파일을 골랐는지 확인하세요."},
    {"input_file_unavailable",
     "파일을 열지 못했습니다. 파일 경로를 확인하고, 다른 프로그램에서 열려 있으면 닫은 뒤 다시 시도하세요."},
    {"instructor_bulk_headers_changed", "강사 일괄등록 양식의 열 제목이 바뀌었습니다. '일괄등록 양식 내려받기'로 새 "
                                        "양식을 받아 열 제목은 그대로 두고 입력하세요."},
    {"instructor_bulk_resident_duplicated",
     "강사 일괄등록 양식에 같은 주민번호와 직종 조합이 두 번 이상 있습니다. 중복 행을 지우고 다시 등록하세요."},
    {"instructor_bulk_rows_missing",
     "강사 일괄등록 양식에 등록할 강사 행이 없습니다. 양식에 강사를 입력하고 저장한 뒤 다시 선택하세요."},
    {"instructor_bulk_sheet_changed", "강사 일괄등록 양식의 시트 이름이 바뀌었습니다. '일괄등록 양식 내려받기'로 새 "
                                      "양식을 받아 시트 이름은 그대로 두고 입력하세요."},
    {"instructor_bulk_title_changed", "강사 일괄등록 양식의 제목이 바뀌었습니다. '일괄등록 양식 내려받기'로 새 양식을 "
                                      "받아 제목은 그대로 두고 입력하세요."},
    {"instructor_field_too_long", "강사 정보 한 칸에는 100자까지 입력할 수 있습니다. 긴 내용을 줄여 입력하세요."},
    {"instructor_not_found",
     "선택한 강사를 찾을 수 없습니다. 다른 화면에서 삭제되었을 수 있으니 목록을 다시 확인하세요."},
    {"instructor_required", "먼저 강사를 등록하고 선택하세요."},
    {"invalid_acknowledgement_kind", "확인할 수 없는 업무 종류입니다."},
    {"invalid_amount", "금액은 0 이상의 원 단위 정수로 입력하세요."},
    {"invalid_backup",
     "올바른 백업 파일이 아니거나 파일이 손상되었습니다. Orvane에서 만든 .vrnbak 백업 파일을 선택하세요."},
    {"invalid_birth_date", "생년월일을 확인하세요. 주민등록번호 앞자리가 실제 날짜인지 확인하세요."},
    {"invalid_contract_end", "계약 종료일을 YYYY-MM-DD 형식의 실제 날짜로 입력하세요."},
    {"invalid_contract_start", "계약 시작일을 YYYY-MM-DD 형식의 실제 날짜로 입력하세요."},
    {"invalid_date", "날짜를 YYYY-MM-DD 형식으로 입력하세요."},
    {"invalid_expense_rate", "필요경비율을 숫자로 입력하세요. 예: 16.5 또는 16.5%"},
    {"invalid_identifier",
     "엑셀의 번호 칸(근로자원부번호 등)에 쓸 수 없는 값이 있습니다. 공단에서 내려받은 값을 그대로 두세요."},
    {"invalid_manual_entry_type", "수기입력 유형은 납부 또는 개인반납 중에서 선택하세요."},
    {"invalid_monthly_report_insurance_type",
     "월보수 신고 양식의 보험구분을 확인하세요. 공단 서비스에서 고용·산재보험 체크를 확인하고 양식을 다시 저장하세요."},
    {"invalid_occupation_code", "월보수 신고 양식의 직종부호는 951 또는 981이어야 합니다. 공단 서비스에서 강사의 "
                                "직종을 확인하고 양식을 다시 저장하세요."},
    {"invalid_period_range", "시작월이 종료월보다 뒤일 수 없습니다. 시작월을 종료월과 같거나 앞선 달로 고치세요."},
    {"invalid_protected_data", "암호화된 강사 정보가 손상되었습니다. 설정 화면에서 암호 백업을 복원하세요."},
    {"invalid_qualification_date", "노무제공자 취득일을 YYYY-MM-DD 형식의 실제 날짜로 입력하세요."},
    {"invalid_resident_number", "주민등록번호를 확인하세요. 생년월일은 주민등록번호에서 자동으로 계산합니다."},
    {"invalid_xlsx_container", "올바른 엑셀 파일이 아닙니다. 엑셀에서 xlsx 형식으로 다시 저장한 뒤 선택하세요."},
    {"invalid_year_month", "대상월을 YYYY-MM 형식으로 입력하세요."},
    {"manual_match_instructor_not_found",
     "연결한 강사가 미리보기 뒤에 바뀌었거나 삭제되었습니다. 다시 미리보기한 뒤 연결하세요."},
    {"manual_payment_not_found",
     "선택한 납부·반납 내역을 찾을 수 없습니다. 다른 곳에서 이미 취소되었을 수 있으니 목록을 확인하세요."},
    {"month_is_closed", "마감된 월은 수정하거나 다시 반영할 수 없습니다."},
    {"monthly_payment_headers_changed", "월 지급·공제 엑셀의 열 제목이 변경됐습니다. '엑셀 양식 내려받기'로 새 양식을 "
                                        "받아 열 제목은 그대로 두고 입력하세요."},
    {"monthly_payment_instructor_duplicated", "같은 강사가 두 행 이상 있습니다. 한 강사는 한 행으로 입력하세요."},
    {"monthly_payment_instructor_mismatch", "엑셀의 강사 정보가 현재 등록 정보와 다릅니다. 새 양식을 내려받으세요."},
    {"monthly_payment_missing",
     "선택한 월의 지급자료가 없습니다. 월 지급·공제 화면에서 그 달의 지급·공제를 먼저 저장하세요."},
    {"monthly_payment_month_mismatch",
     "월 지급·공제 행의 대상월이 서로 다릅니다. 한 파일에는 한 달의 행만 입력하세요."},
    {"monthly_payment_not_found",
     "선택한 지급·공제 내역을 찾을 수 없습니다. 다른 곳에서 이미 취소되었을 수 있으니 목록을 확인하세요."},
    {"monthly_payment_rows_missing", "저장할 월 지급·공제 행이 없습니다. 행을 추가하거나 엑셀을 불러온 뒤 저장하세요."},
    {"monthly_payment_sheet_changed",
     "월 지급·공제 엑셀의 시트가 변경됐습니다. '엑셀 양식 내려받기'로 새 양식을 받아 시트는 그대로 두고 입력하세요."},
    {"monthly_payment_title_changed",
     "월 지급·공제 엑셀의 제목이 변경됐습니다. '엑셀 양식 내려받기'로 새 양식을 받아 제목은 그대로 두고 입력하세요."},
    {"monthly_report_identity_missing",
     "신고할 강사 중 성명이나 주민등록번호가 빈 강사가 있습니다. 강사 관리 화면에서 정보를 채운 뒤 다시 생성하세요."},
    {"monthly_report_identity_too_long",
     "신고할 강사의 성명이나 주민등록번호가 너무 깁니다. 강사 관리 화면에서 정보를 확인하세요."},
    {"monthly_report_instructor_missing",
     "이 달의 지급자료에 등록되지 않은 강사가 있습니다. 월 지급·공제 화면에서 그 달의 지급 내역을 확인하세요."},
    {"monthly_report_instructor_rows_missing", "월보수 신고 양식에 등록할 강사 행이 없습니다. 공단 서비스에서 신고할 "
                                               "강사를 추가한 양식을 다시 저장해 선택하세요."},
    {"monthly_report_output_is_template", "신고 양식 파일과 다른 저장 위치를 선택하세요."},
    {"monthly_report_output_required", "신고 파일의 저장 위치를 선택하세요."},
    {"monthly_report_resident_duplicated", "월보수 신고 양식에 같은 주민번호가 두 번 이상 있습니다. 공단 서비스에서 "
                                           "중복된 강사를 빼고 양식을 다시 저장하세요."},
    {"monthly_report_source_identity_missing", "신고할 강사 중 주민등록번호를 읽을 수 없는 강사가 있습니다. 강사 관리 "
                                               "화면에서 주민등록번호를 다시 입력해 저장하세요."},
    {"monthly_report_template_dimensions_changed",
     "신고 양식의 행·열 구성이 공단 양식과 다릅니다. 공단 서비스에서 양식을 다시 내려받거나, 양식을 선택하지 말고 앱 "
     "내장 양식을 쓰세요."},
    {"monthly_report_template_header_changed", "신고 양식의 열 제목이 공단 양식과 다릅니다. 공단 서비스에서 양식을 "
                                               "다시 내려받거나, 양식을 선택하지 말고 앱 내장 양식을 쓰세요."},
    {"monthly_report_template_merge_changed", "신고 양식의 병합된 칸이 공단 양식과 다릅니다. 공단 서비스에서 양식을 "
                                              "다시 내려받거나, 양식을 선택하지 말고 앱 내장 양식을 쓰세요."},
    {"monthly_report_template_not_rewritable",
     "이 신고 양식 파일은 고쳐 저장할 수 없는 형식입니다. 엑셀에서 다시 저장한 뒤 선택하세요."},
    {"monthly_report_template_title_changed", "신고 양식의 제목이 공단 양식과 다릅니다. 공단 서비스에서 양식을 다시 "
                                              "내려받거나, 양식을 선택하지 말고 앱 내장 양식을 쓰세요."},
    {"monthly_report_total_mismatch", "신고 합계가 지급액과 필요경비의 차이와 맞지 않아 신고를 기록하지 않았습니다. "
                                      "신고 미리보기로 금액을 확인한 뒤 다시 생성하세요."},
    {"monthly_report_total_overflow", "이 달의 지급액 합계가 너무 커서 신고를 만들 수 없습니다. 월 지급·공제 화면에서 "
                                      "잘못 입력한 금액이 없는지 확인하세요."},
    {"multiple_total_rows",
     "엑셀에 합계 행이 두 개 이상 있습니다. 공단에서 내려받은 파일을 고치지 말고 그대로 선택하세요."},
    {"negative_amount", "음수 금액은 입력할 수 없습니다. 0원 이상으로 고쳐 입력하세요."},
    {"notice_adjustment_source_row_unknown",
     "현재 미리보기에 없는 행의 금액은 변경할 수 없습니다. 다시 미리보기한 뒤 고치세요."},
    {"notice_batch_missing", "선택한 월에 반영된 고지가 없습니다. 보험과 고지월을 확인하세요."},
    {"notice_duplicate_instructor_match",
     "두 고지 행이 같은 강사에 연결되어 있습니다. 한 강사는 한 행에만 연결하세요."},
    {"notice_duplicate_worker_ledger",
     "고지 파일에 같은 근로자원부번호가 두 번 이상 있습니다. 공단에서 고지 파일을 다시 내려받아 선택하세요."},
    {"notice_file_already_imported", "같은 고지 파일이 이미 반영되었습니다. 반영된 고지내역 표에서 확인하세요."},
    {"notice_preview_required", "고지 파일을 먼저 미리보기로 확인하세요."},
    {"notice_replacement_target_missing",
     "미리보기 뒤에 같은 보험·월의 반영 내역이 바뀌었습니다. 다시 미리보기한 뒤 반영하세요."},
    {"notice_restore_target_invalid", "교체 전 고지를 복원할 수 없어 반영 취소를 중단했습니다. 반영된 고지내역 표에서 "
                                      "취소할 반영번호를 골라 취소하세요."},
    {"opening_balance_amount_invalid", "기초잔액은 음수를 포함한 원 단위 정수로 입력하세요."},
    {"opening_balance_amount_missing", "고용·산재 기초잔액 금액을 입력하세요."},
    {"opening_balance_headers_changed", "기초잔액 양식의 열 제목이 바뀌었습니다. '기초잔액 양식 내려받기'로 새 양식을 "
                                        "받아 열 제목은 그대로 두고 입력하세요."},
    {"opening_balance_instructor_duplicated",
     "기초잔액 양식에 같은 강사가 두 번 이상 있습니다. 한 강사는 한 행으로 입력하세요."},
    {"opening_balance_instructor_invalid", "기초잔액 양식의 강사ID가 바뀌었습니다. '기초잔액 양식 내려받기'로 새 "
                                           "양식을 받아 강사ID는 그대로 두고 입력하세요."},
    {"opening_balance_instructor_mismatch",
     "기초잔액 양식의 강사 정보가 현재 등록 정보와 다릅니다. 새 양식을 내려받으세요."},
    {"opening_balance_instructor_not_found", "기초잔액 양식에 현재 앱에 없는 강사가 있습니다. 새 양식을 내려받으세요."},
    {"opening_balance_locked", "후속 공제·납부내역이 있어 기초잔액을 수정하거나 삭제할 수 없습니다. 차이는 납부 "
                               "반납내역 화면의 수기입력으로 맞추세요."},
    {"opening_balance_missing", "선택한 강사에게 등록된 기초잔액이 없습니다. 강사를 다시 선택해 확인하세요."},
    {"opening_balance_requires_clean_history", "이미 공제·납부내역이 있는 강사에게는 기초잔액을 새로 등록할 수 "
                                               "없습니다. 이전 잔액은 납부 반납내역 화면의 수기입력으로 맞추세요."},
    {"opening_balance_rows_missing",
     "기초잔액 양식에 반영할 행이 없습니다. 양식에 금액을 입력하고 저장한 뒤 다시 선택하세요."},
    {"opening_balance_sheet_changed", "기초잔액 양식의 시트 이름이 바뀌었습니다. '기초잔액 양식 내려받기'로 새 양식을 "
                                      "받아 시트 이름은 그대로 두고 입력하세요."},
    {"opening_balance_title_changed",
     "기초잔액 양식의 제목이 바뀌었습니다. '기초잔액 양식 내려받기'로 새 양식을 받아 제목은 그대로 두고 입력하세요."},
    {"opening_balance_zero", "두 보험의 기초잔액이 모두 0원이면 별도로 등록하지 않아도 됩니다."},
    {"pasted_row_columns_invalid",
     "붙여넣을 값은 성명·지급액·고용공제·산재공제 또는 성명·강좌·지급액·고용공제·산재공제 순서여야 합니다."},
    {"pasted_rows_missing",
     "클립보드에서 불러올 지급·공제 행이 없습니다. 엑셀에서 성명부터 산재공제까지 행을 복사한 뒤 다시 누르세요."},
    {"pasted_rows_too_many", "한 번에 붙여넣을 수 있는 행은 500개까지입니다. 나누어 붙여넣으세요."},
    {"preview_exact_match_stale", "미리보기 뒤에 강사의 근로자원부번호가 바뀌었습니다. 다시 미리보기한 뒤 반영하세요."},
    {"protect_failed", "강사 정보를 암호화해 저장하지 못했습니다. 앱을 다시 시작한 뒤 다시 저장하세요."},
    {"protected_data_unavailable", "이 PC의 사용자 계정으로는 암호화된 강사 정보를 열 수 없습니다. 데이터를 만든 "
                                   "계정으로 로그인하거나, 설정 화면에서 암호 백업을 복원하세요."},
    {"qualification_date_required_for_951", "951 방과후학교 강사는 노무제공자 취득일을 입력하세요."},
    {"required_header_duplicated",
     "엑셀에 같은 열 제목이 두 번 있습니다. 내려받은 양식이나 공단 파일의 열 제목을 고치지 말고 그대로 선택하세요."},
    {"required_header_missing",
     "엑셀에 필요한 열 제목이 없습니다. 올바른 파일을 골랐는지 확인하고, 양식의 열 제목은 고치지 마세요."},
    {"required_identifier_missing",
     "엑셀에 근로자원부번호 등 필수 번호가 빈 행이 있습니다. 공단에서 내려받은 파일을 그대로 선택하세요."},
    {"required_instructor_field_missing",
     "강사의 필수 정보가 비어 있습니다. 성명, 주민등록번호, 강좌 등 빈 칸을 채우세요."},
    {"required_value_missing",
     "엑셀에 반드시 채워야 할 칸이 빈 행이 있습니다. 빈 칸을 채우거나 공단에서 내려받은 파일을 그대로 선택하세요."},
    {"restore_point_failed",
     "복원 지점을 만들지 못해 작업을 하지 않았습니다. 데이터는 그대로입니다. 잠시 뒤 다시 시도하세요."},
    {"restore_point_invalid", "선택한 복원 지점을 읽지 못했습니다. 다른 복원 지점을 선택하세요."},
    {"restore_point_required", "되돌릴 복원 지점을 목록에서 선택하세요."},
    {"restore_point_return_source_damaged",
     "현재 데이터 파일이 손상되어 되돌리기 전 상태를 복원 지점으로 남길 수 없어 되돌리지 않았습니다. 데이터는 "
     "그대로입니다. 설정 화면의 암호 백업 복원으로 데이터를 되살리세요."},
    {"restore_point_source_damaged", "현재 데이터 파일이 손상되어 복원 지점을 만들지 못해 작업을 하지 않았습니다. 설정 "
                                     "화면에서 암호 백업이나 복원 지점으로 되돌리세요."},
    {"statement_instructor_required", "명세서를 저장할 강사를 표에서 선택하세요."},
    {"storage_not_connected", "로컬 저장소에 연결되지 않았습니다."},
    {"stored_notice_total_mismatch",
     "고지 합계가 각 행의 합과 맞지 않아 반영하지 않았습니다. 공단에서 고지 파일을 다시 내려받아 미리보기하세요."},
    {"text_value_too_long", "엑셀의 한 칸에 글자가 너무 많습니다(500자까지). 긴 내용을 줄여 다시 저장하세요."},
    {"transaction_not_after_opening_balance",
     "기초잔액 기준월보다 뒤의 월만 공제·납부내역에 입력할 수 있습니다. 대상월을 확인하세요."},
    {"unsafe_output_filename", "파일 이름에 쓸 수 없는 문자가 있습니다. 다른 파일 이름을 정하세요."},
    {"unsupported_protection_version",
     "이 버전에서 열 수 없는 방식으로 암호화된 강사 정보가 있습니다. 데이터를 만든 버전의 Orvane을 사용하세요."},
    {"workbook_encrypted",
     "암호로 보호된 엑셀 파일은 열 수 없습니다. 엑셀에서 암호를 해제하고 다른 이름으로 저장한 사본을 넣으세요."},
    {"worker_ledger_already_linked",
     "해당 근로자원부번호는 다른 강사에 이미 연결되어 있습니다. 연결 강사를 확인하세요."},
    {"worksheet_signature_changed", "엑셀의 시트 구성이 양식과 다릅니다. 시트를 추가하거나 이름을 바꾸지 말고, "
                                    "내려받은 양식이나 공단 파일을 그대로 선택하세요."},
    {"xlsx_compression_ratio_exceeded", "엑셀 압축 비율이 비정상입니다. 엑셀에서 다시 저장한 뒤 선택하세요."},
    {"xlsx_dimensions_exceeded", "엑셀 표의 행·열 수가 너무 많습니다. 필요한 행만 남기고 다시 저장하세요."},
    {"xlsx_extension_required",
     "지출결의 Excel은 xlsx 파일만 넣을 수 있습니다. 엑셀에서 xlsx 형식으로 저장한 뒤 선택하세요."},
    {"xlsx_formula_forbidden", "수식이 포함된 엑셀은 불러올 수 없습니다. 금액을 값으로 입력하세요."},
    {"xlsx_open_failed",
     "엑셀 파일을 열지 못했습니다. 파일이 손상되지 않았는지 확인하고, 엑셀에서 다시 저장한 뒤 선택하세요."},
    {"xlsx_too_many_entries", "엑셀 파일 구성이 너무 큽니다. 필요한 시트만 남기고 다시 저장하세요."},
    {"xlsx_too_many_sheets", "엑셀 시트가 너무 많습니다. 필요한 시트만 남기고 다시 저장하세요."},
    {"xlsx_uncompressed_size_exceeded", "엑셀 압축 해제 크기가 너무 큽니다. 필요한 내용만 남기고 다시 저장하세요."},
    {"xlsx_xml_token_too_long",
     "엑셀 파일 안에 비정상적으로 긴 항목이 있어 열 수 없습니다. 엑셀에서 다시 저장한 파일을 넣으세요."},
    {"year_month_overflow", "대상월이 입력할 수 있는 범위를 넘었습니다. 대상월을 확인하세요."},
    {"year_month_underflow", "대상월이 입력할 수 있는 범위보다 앞섭니다. 대상월을 확인하세요."},
}};

namespace {

// Compares each row with the one before it. Strict order between neighbours is enough to prove the
// whole table sorted and free of duplicates, because the ordering is transitive. For 179 rows that
// takes 178 comparisons, all done by the compiler when the function is used in the assertion
// below.
constexpr bool sorted_and_unique()
{
    // Starting at 1 keeps `i - 1` within the array; a table of no rows or one row would skip the
    // loop and count as sorted.
    for (std::size_t i = 1; i < ERROR_MESSAGES.size(); ++i) {
        // Written as "not less than" so that equal codes fail too: with "disk_full" listed twice,
        // neither is less than the other. A plain check for descending pairs would let the
        // duplicate through, and the search would then only ever reach the first of the two
        // messages.
        if (!(ERROR_MESSAGES[i - 1].code < ERROR_MESSAGES[i].code)) {
            return false;
        }
    }
    // Reached only when every neighbouring pair was strictly ascending.
    return true;
}
// A misplaced or repeated code stops the build here, so the lookup needs no check at run time. It
// also catches a declared count larger than the number of rows: the array fills the remainder with
// empty codes, and an empty code sorts before the last real one. A count that is too small is
// already rejected by the initializer.
static_assert(sorted_and_unique(), "error_message() looks codes up by binary search");

// Converts the table's and the fallback texts for Qt. The literals have to reach the program as
// UTF-8, so the compiler's execution character set matters here: under another encoding the Korean
// text would decode to wrong or replacement characters.
QString from_utf8(std::string_view text)
{
    // The length is passed along because a string_view need not end in a null character. Qt takes
    // a signed length and reads a negative one as "measure up to the terminator", while size() is
    // unsigned, hence the explicit cast.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The code a failure carries for the user, empty when it carries none:
// database-engine failures, file-system errors, the storage-path and schema
// failures of start-up and programming faults have none.
std::string error_code_of(const std::exception& error)
{
    // Start-up failures are coded for the error stream, but on screen they
    // read as the generic text like any other failure of the installation.
    if (dynamic_cast<const storage::StoragePathError*>(&error) != nullptr ||
        dynamic_cast<const storage::SchemaError*>(&error) != nullptr) {
        // This test has to stay ahead of the CodedError cast below. A start-up failure that is
        // also a CodedError would otherwise give its code away there and be shown with a specific
        // message or a visible code instead of the generic text.
        return {};
    }
    // The pointer form of dynamic_cast yields null on a mismatch instead of throwing, so an
    // ordinary std::exception simply falls through. The cast looks at the object's real type,
    // which is why the exception has to arrive here by reference and not as a sliced copy.
    if (const auto* coded = dynamic_cast<const CodedError*>(&error)) {
        // Returned as a std::string of its own, so the caller's code does not depend on how long
        // the exception object lives.
        return coded->code();
    }
    // The empty string stands for "no code". No row of the table has an empty code, so the lookup
    // that follows cannot match it by accident.
    return {};
}

} // namespace

// Finds the message for an exact code in about eight comparisons over 179 rows; matching is
// case-sensitive and never by prefix. The view returned points at a string literal, so it stays
// valid after the caller's code string is gone. An unknown code gives nullopt, not a substitute
// text: choosing a fallback is left to the caller.
std::optional<std::string_view> error_message(std::string_view code)
{
    // Gives the first row whose code is not less than the wanted one, which is the match itself or
    // else the place where it would stand. The comparison has to use the same ordering as
    // sorted_and_unique, or the search could miss rows that exist.
    const auto it =
        std::lower_bound(ERROR_MESSAGES.begin(), ERROR_MESSAGES.end(), code,
                         [](const ErrorMessage& row, std::string_view wanted) { return row.code < wanted; });
    // The end test comes first because the iterator may not be dereferenced there: "zzz" sorts
    // after the last row, "year_month_underflow", and lands on the end. The second test rejects a
    // near miss: "date_lost" is not in the table and lands on "date_missing", whose message would
    // be wrong for it.
    if (it == ERROR_MESSAGES.end() || it->code != code) {
        return std::nullopt;
    }
    return it->message;
}

// Picks the most specific text available, in three steps: the table's message, the prefix with the
// bare code, the generic sentence. With "disk_full" the first step answers. The exception's what()
// text is not used at any step, so technical details do not reach the screen through this
// function.
QString friendly_error(const std::exception& error)
{
    // Kept in a named variable because error_message only takes a view of it and the code is
    // needed again for the fallback.
    const std::string code = error_code_of(error);
    // The optional is tested for presence, not for its content, so any listed code ends the search
    // here.
    if (const auto message = error_message(code)) {
        return from_utf8(*message);
    }
    // Reached for codes without a table row as well as for failures without a code. The shape
    // check keeps arbitrary text out of the message and lets through only what passes as a code.
    if (is_code_shaped(code)) {
        // Showing the code lets a user report a failure that has no message of its own yet. Adding
        // a row for that code to the table is enough to replace this text.
        return from_utf8(CODED_FALLBACK_PREFIX) + QString::fromStdString(code);
    }
    return from_utf8(GENERIC_FAILURE_MESSAGE);
}

// For failures carried as a std::exception_ptr, for example out of another thread. An
// exception_ptr does not expose the object it holds, so rethrowing it locally is the way to get at
// its type; the handlers below end that throw again.
QString friendly_error(const std::exception_ptr& error)
{
    try {
        // Rethrowing a null pointer is undefined behaviour, so an empty one skips the throw and
        // ends at the generic sentence.
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& failure) {
        // Calls the overload for std::exception, not this one again. Catching by const reference
        // keeps the derived type that error_code_of tests for; catching by value would cut it down
        // to std::exception and lose every code.
        return friendly_error(failure);
    } catch (...) {
    }
    // Serves two cases: a null pointer, and a thrown object not derived from std::exception, such
    // as an int, which the empty catch-all handler absorbs because it has no code to read.
    return from_utf8(GENERIC_FAILURE_MESSAGE);
}

} // namespace orvane::ui
