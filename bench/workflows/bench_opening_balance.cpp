// The opening-balance import's preview of a filled form for 5,000
// instructors with no history yet (one in five already has a balance, which
// the form replaces): reading the form, matching every row against the
// register and checking that no instructor has insurance history. It is set
// beside the reading of the form alone, which the preview cannot avoid, so
// that what the register's checks add shows. Rounds alternate which side
// runs first; the figures are medians.

#include "excel/common/output_files.h"
#include "excel/common/safe_workbook.h"
#include "excel/opening_balance.h"
#include "storage/crypto.h"
#include "storage/repository.h"
#include "support/measure.h"
#include "support/register_builder.h"
#include "workflows/opening_balance_import.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace orvane;

constexpr int INSTRUCTORS = 5000;
constexpr int ROUNDS = 5;

// The form as the office returns it: every row given a month and balances.
void fill_form(const std::filesystem::path& form)
{
    excel::xlsx::Workbook workbook = excel::load_safe_workbook(form);
    excel::xlsx::Sheet& sheet = workbook.sheets().front();
    for (std::uint32_t row = excel::opening_balance::FIRST_DATA_ROW;
         row < excel::opening_balance::FIRST_DATA_ROW + INSTRUCTORS; ++row) {
        sheet.set_value(row, 6, excel::xlsx::CellValue::of_text("2022-12"));
        sheet.set_value(row, 7, excel::xlsx::CellValue::of_integer(static_cast<std::int64_t>(row) * 10));
        sheet.set_value(row, 8, excel::xlsx::CellValue::of_integer(-static_cast<std::int64_t>(row)));
    }
    excel::atomic_save_workbook(workbook, form);
}

} // namespace

int main()
{
    const bench::ScratchFolder folder;
    const storage::InsuranceRepository repository(
        folder.path() / "data.db", std::make_shared<storage::UserKeyFileProtector>(folder.path() / "field.key"));
    repository.initialize();
    bench::fill_register(repository, {.instructors = INSTRUCTORS, .months = 0});
    const std::filesystem::path form = folder.path() / "opening.xlsx";
    excel::write_opening_balance_template(form, repository.list_instructors());
    fill_form(form);

    std::vector<double> preview;
    std::vector<double> read;
    for (int round = 0; round < ROUNDS; ++round) {
        const auto run_preview = [&] {
            preview.push_back(bench::seconds_of([&] {
                const auto result = workflows::preview_opening_balance_import(repository, form);
                if (result.values.size() != INSTRUCTORS)
                    std::abort();
            }));
        };
        if (round % 2 == 0)
            run_preview();
        read.push_back(bench::seconds_of([&] {
            if (excel::parse_opening_balance_workbook(form).size() != INSTRUCTORS)
                std::abort();
        }));
        if (round % 2 == 1)
            run_preview();
    }
    const double preview_s = bench::median(preview);
    const double read_s = bench::median(read);
    std::printf("opening-balance preview of %d rows: %.3f s (reading the form alone %.3f s)\n", INSTRUCTORS, preview_s,
                read_s);
    std::printf("RESULT opening_balance preview_ms=%.0f form_read_ratio=%.2f\n", preview_s * 1e3, preview_s / read_s);
    return 0;
}
