#include "ui/common/error_messages.h"

#include "common/coded_error.h"
#include "storage/paths.h"
#include "storage/schema.h"

#include <algorithm>
#include <string>

namespace orvane::ui {

constexpr std::array<ErrorMessage, 103> ERROR_MESSAGES = {{
    {"already_running", "이미 실행 중입니다. 이 데이터 폴더를 쓰는 Orvane 창이 열려 있으니 그 창을 사용하세요."},
    {"amount_missing", "엑셀의 지급액과 공제액을 모든 행에 입력하세요."},
    {"amount_sum_overflow", "금액 합계가 계산할 수 있는 범위를 넘었습니다. 지급·공제·납부 금액이 올바른지 확인하세요."},
    {"app_lock_data_invalid", "앱 비밀번호 설정을 확인할 수 없습니다."},
    {"app_lock_write_failed", "앱 비밀번호 설정을 저장하지 못했습니다."},
    {"app_password_incorrect", "현재 앱 비밀번호가 맞지 않습니다."},
    {"app_password_mismatch", "앱 비밀번호 확인이 일치하지 않습니다."},
    {"app_password_too_long", "앱 비밀번호는 8자 이하여야 합니다."},
    {"app_password_too_short", "앱 비밀번호는 4자 이상이어야 합니다."},
    {"backup_authentication_failed", "백업 암호가 틀리거나 파일이 변조되었습니다."},
    {"backup_creation_failed", "백업을 만들지 못했습니다."},
    {"backup_database_invalid", "백업 데이터베이스가 손상되었습니다."},
    {"backup_extension_invalid", "백업 파일 확장자가 올바르지 않습니다."},
    {"backup_password_mismatch", "입력한 백업 암호가 서로 다릅니다."},
    {"backup_password_too_long", "백업 암호가 너무 깁니다."},
    {"backup_password_too_short", "백업 암호는 8자 이상이어야 합니다."},
    {"backup_payload_invalid", "백업 내용이 손상되었습니다."},
    {"backup_restore_failed", "백업을 복원하지 못했습니다. 현재 데이터는 유지됩니다."},
    {"backup_restore_rollback_failed", "복원 중 오류가 발생했습니다. 자동 보존본을 확인하세요."},
    {"backup_schema_unsupported", "이 버전에서 복원할 수 없는 백업입니다."},
    {"backup_target_exists", "같은 이름의 백업 파일이 이미 있습니다."},
    {"backup_write_failed", "백업 파일을 저장하지 못했습니다."},
    {"database_damaged", "현재 데이터 파일(data.db)이 손상되었거나 Orvane 데이터가 아닙니다. 설정 화면에서 암호 백업을 "
                         "복원하세요. 복원하면 지금 파일은 백업 폴더에 복원 전 보존본으로 남습니다."},
    {"date_missing", "필수 날짜를 입력하세요. 981 직종의 취득일만 비울 수 있습니다."},
    {"encrypted_xlsx_not_supported", "암호가 걸린 엑셀은 불러올 수 없습니다."},
    {"expense_rate_missing", "선택한 월에 적용할 필요경비율이 없습니다."},
    {"input_file_size_invalid", "파일이 비었거나 허용 크기를 넘었습니다."},
    {"input_file_unavailable", "파일을 열지 못했습니다."},
    {"instructor_bulk_headers_changed", "강사 일괄등록 양식의 열 제목을 변경하지 마세요."},
    {"instructor_bulk_resident_duplicated", "강사 일괄등록 양식에 같은 주민번호와 직종 조합이 두 번 이상 있습니다."},
    {"instructor_bulk_rows_missing", "강사 일괄등록 양식에 등록할 강사 행이 없습니다."},
    {"instructor_bulk_sheet_changed", "강사 일괄등록 양식의 시트 이름을 변경하지 마세요."},
    {"instructor_bulk_title_changed", "강사 일괄등록 양식의 제목을 변경하지 마세요."},
    {"instructor_not_found", "선택한 강사를 찾을 수 없습니다."},
    {"instructor_required", "먼저 강사를 등록하고 선택하세요."},
    {"invalid_acknowledgement_kind", "확인할 수 없는 업무 종류입니다."},
    {"invalid_amount", "금액은 0 이상의 원 단위 정수로 입력하세요."},
    {"invalid_backup", "올바른 백업 파일이 아니거나 파일이 손상되었습니다."},
    {"invalid_date", "날짜를 YYYY-MM-DD 형식으로 입력하세요."},
    {"invalid_manual_entry_type", "수기입력 유형은 납부 또는 개인반납 중에서 선택하세요."},
    {"invalid_monthly_report_insurance_type", "월보수 신고 양식의 보험구분을 확인하세요."},
    {"invalid_occupation_code", "월보수 신고 양식의 직종부호는 951 또는 981이어야 합니다."},
    {"invalid_period_range", "시작월이 종료월보다 뒤일 수 없습니다."},
    {"invalid_resident_number", "주민등록번호를 확인하세요. 생년월일은 주민등록번호에서 자동으로 계산합니다."},
    {"invalid_xlsx_container", "올바른 엑셀 파일이 아닙니다."},
    {"invalid_year_month", "대상월을 YYYY-MM 형식으로 입력하세요."},
    {"manual_payment_not_found", "선택한 납부·반납 내역을 찾을 수 없습니다."},
    {"month_is_closed", "마감된 월은 수정하거나 다시 반영할 수 없습니다."},
    {"monthly_payment_headers_changed", "월 지급·공제 엑셀의 열 제목이 변경됐습니다. 새 양식을 내려받으세요."},
    {"monthly_payment_instructor_duplicated", "같은 강사가 두 행 이상 있습니다. 한 강사는 한 행으로 입력하세요."},
    {"monthly_payment_instructor_mismatch", "엑셀의 강사 정보가 현재 등록 정보와 다릅니다. 새 양식을 내려받으세요."},
    {"monthly_payment_missing", "선택한 월의 지급자료가 없습니다."},
    {"monthly_payment_month_mismatch", "월 지급·공제 행의 대상월이 서로 다릅니다."},
    {"monthly_payment_not_found", "선택한 지급·공제 내역을 찾을 수 없습니다."},
    {"monthly_payment_rows_missing", "저장할 월 지급·공제 행이 없습니다."},
    {"monthly_payment_sheet_changed", "월 지급·공제 엑셀의 시트가 변경됐습니다. 새 양식을 내려받으세요."},
    {"monthly_payment_title_changed", "월 지급·공제 엑셀의 제목이 변경됐습니다. 새 양식을 내려받으세요."},
    {"monthly_report_instructor_rows_missing", "월보수 신고 양식에 등록할 강사 행이 없습니다."},
    {"monthly_report_output_is_template", "신고 양식 파일과 다른 저장 위치를 선택하세요."},
    {"monthly_report_output_required", "신고 파일의 저장 위치를 선택하세요."},
    {"monthly_report_resident_duplicated", "월보수 신고 양식에 같은 주민번호가 두 번 이상 있습니다."},
    {"monthly_report_template_not_rewritable",
     "이 신고 양식 파일은 고쳐 저장할 수 없는 형식입니다. 엑셀에서 다시 저장한 뒤 선택하세요."},
    {"negative_amount", "음수 금액은 입력할 수 없습니다."},
    {"notice_adjustment_source_row_unknown", "현재 미리보기에 없는 행의 금액은 변경할 수 없습니다."},
    {"notice_batch_missing", "선택한 월에 반영된 고지가 없습니다."},
    {"notice_file_already_imported", "같은 고지 파일이 이미 반영되었습니다."},
    {"notice_preview_required", "고지 파일을 먼저 미리보기로 확인하세요."},
    {"notice_restore_target_invalid", "교체 전 고지를 복원할 수 없어 반영 취소를 중단했습니다."},
    {"opening_balance_amount_invalid", "기초잔액은 음수를 포함한 원 단위 정수로 입력하세요."},
    {"opening_balance_amount_missing", "고용·산재 기초잔액 금액을 입력하세요."},
    {"opening_balance_headers_changed", "기초잔액 양식의 열 제목을 변경하지 마세요."},
    {"opening_balance_instructor_duplicated", "기초잔액 양식에 같은 강사가 두 번 이상 있습니다."},
    {"opening_balance_instructor_invalid", "기초잔액 양식의 강사ID를 확인하세요."},
    {"opening_balance_instructor_mismatch",
     "기초잔액 양식의 강사 정보가 현재 등록 정보와 다릅니다. 새 양식을 내려받으세요."},
    {"opening_balance_instructor_not_found", "기초잔액 양식에 현재 앱에 없는 강사가 있습니다. 새 양식을 내려받으세요."},
    {"opening_balance_locked", "후속 공제·납부내역이 있어 기초잔액을 수정하거나 삭제할 수 없습니다."},
    {"opening_balance_missing", "선택한 강사에게 등록된 기초잔액이 없습니다."},
    {"opening_balance_requires_clean_history",
     "이미 공제·납부내역이 있는 강사에게는 기초잔액을 새로 등록할 수 없습니다."},
    {"opening_balance_rows_missing", "기초잔액 양식에 반영할 행이 없습니다."},
    {"opening_balance_sheet_changed", "기초잔액 양식의 시트 이름을 변경하지 마세요."},
    {"opening_balance_title_changed", "기초잔액 양식의 제목을 변경하지 마세요."},
    {"opening_balance_zero", "두 보험의 기초잔액이 모두 0원이면 별도로 등록하지 않아도 됩니다."},
    {"pasted_row_columns_invalid",
     "붙여넣을 값은 성명·지급액·고용공제·산재공제 또는 성명·강좌·지급액·고용공제·산재공제 순서여야 합니다."},
    {"pasted_rows_missing", "클립보드에서 불러올 지급·공제 행이 없습니다."},
    {"pasted_rows_too_many", "한 번에 붙여넣을 수 있는 행은 500개까지입니다."},
    {"qualification_date_required_for_951", "951 방과후학교 강사는 노무제공자 취득일을 입력하세요."},
    {"restore_point_disk_full", "디스크 공간이 부족해 복원 지점을 만들지 못해 작업을 하지 않았습니다. 디스크 공간을 "
                                "확보한 뒤 다시 시도하세요."},
    {"restore_point_failed", "복원 지점을 만들지 못해 작업을 하지 않았습니다. 데이터는 그대로입니다. 잠시 뒤 다시 "
                             "시도하세요."},
    {"restore_point_folder_not_writable", "복원 지점 폴더(data\\restore-points)에 쓸 수 없어 작업을 하지 "
                                          "않았습니다. 폴더 권한을 확인한 뒤 다시 시도하세요."},
    {"restore_point_invalid", "선택한 복원 지점을 읽지 못했습니다. 다른 복원 지점을 선택하세요."},
    {"restore_point_source_damaged", "현재 데이터 파일이 손상되어 복원 지점을 만들지 못해 작업을 하지 "
                                     "않았습니다. 설정 화면에서 암호 백업이나 복원 지점으로 되돌리세요."},
    {"statement_instructor_required", "명세서를 저장할 강사를 표에서 선택하세요."},
    {"storage_not_connected", "로컬 저장소에 연결되지 않았습니다."},
    {"transaction_not_after_opening_balance", "기초잔액 기준월보다 뒤의 월만 공제·납부내역에 입력할 수 있습니다."},
    {"worker_ledger_already_linked", "해당 근로자원부번호는 다른 강사에 이미 연결되어 있습니다."},
    {"xlsx_compression_ratio_exceeded", "엑셀 압축 비율이 비정상입니다."},
    {"xlsx_dimensions_exceeded", "엑셀 표의 행·열 수가 너무 많습니다."},
    {"xlsx_extension_required", "지출결의 Excel은 xlsx 파일만 넣을 수 있습니다."},
    {"xlsx_formula_forbidden", "수식이 포함된 엑셀은 불러올 수 없습니다. 금액을 값으로 입력하세요."},
    {"xlsx_open_failed", "엑셀 파일을 열지 못했습니다."},
    {"xlsx_too_many_entries", "엑셀 파일 구성이 너무 큽니다."},
    {"xlsx_too_many_sheets", "엑셀 시트가 너무 많습니다."},
    {"xlsx_uncompressed_size_exceeded", "엑셀 압축 해제 크기가 너무 큽니다."},
}};

namespace {

constexpr bool sorted_and_unique()
{
    for (std::size_t i = 1; i < ERROR_MESSAGES.size(); ++i) {
        if (!(ERROR_MESSAGES[i - 1].code < ERROR_MESSAGES[i].code)) {
            return false;
        }
    }
    return true;
}
static_assert(sorted_and_unique(), "error_message() looks codes up by binary search");

QString from_utf8(std::string_view text)
{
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
        return {};
    }
    if (const auto* coded = dynamic_cast<const CodedError*>(&error)) {
        return coded->code();
    }
    return {};
}

} // namespace

std::optional<std::string_view> error_message(std::string_view code)
{
    const auto it =
        std::lower_bound(ERROR_MESSAGES.begin(), ERROR_MESSAGES.end(), code,
                         [](const ErrorMessage& row, std::string_view wanted) { return row.code < wanted; });
    if (it == ERROR_MESSAGES.end() || it->code != code) {
        return std::nullopt;
    }
    return it->message;
}

QString friendly_error(const std::exception& error)
{
    const std::string code = error_code_of(error);
    if (const auto message = error_message(code)) {
        return from_utf8(*message);
    }
    if (is_code_shaped(code)) {
        return from_utf8(CODED_FALLBACK_PREFIX) + QString::fromStdString(code);
    }
    return from_utf8(GENERIC_FAILURE_MESSAGE);
}

QString friendly_error(const std::exception_ptr& error)
{
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& failure) {
        return friendly_error(failure);
    } catch (...) {
    }
    return from_utf8(GENERIC_FAILURE_MESSAGE);
}

} // namespace orvane::ui
