// Everyone's statements saved into one folder, as the dashboard saves them
// for every instructor with a balance left at 5,000 x 36: reading the
// register for them and writing a workbook each. It is set beside the floor
// of writing the same workbooks alone, each synced once, on as many threads,
// which no saving can avoid, so that what reading, naming and placing them
// adds shows.
// Rounds alternate which side runs first; the figures are medians.

#include "common/dates.h"
#include "common/parallel.h"
#include "common/progress.h"
#include "excel/settlement_statement.h"
#include "excel/xlsx/new_workbook.h"
#include "storage/crypto.h"
#include "storage/repository.h"
#include "support/measure.h"
#include "support/register_builder.h"
#include "workflows/balances.h"
#include "workflows/settlement_statement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace orvane;
namespace fs = std::filesystem;

constexpr int ROUNDS = 5;
constexpr std::size_t FILES_PER_TURN = 8;
const Date ISSUE_DATE{std::chrono::year{2026}, std::chrono::January, std::chrono::day{5}};

void sync_file(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
}

// Removes a round's files and flushes the removal, so that the disk is not
// still busy with one round's files while the next is timed.
void clear_folder(const fs::path& folder)
{
    fs::remove_all(folder);
    ::sync();
}

fs::path fresh_folder(const fs::path& parent, const char* name, int round)
{
    const fs::path folder = parent / (std::string(name) + std::to_string(round));
    fs::create_directories(folder);
    return folder;
}

} // namespace

int main()
{
    const bench::ScratchFolder scratch;
    const storage::InsuranceRepository repository(
        scratch.path() / "data.db", std::make_shared<storage::UserKeyFileProtector>(scratch.path() / "field.key"));
    repository.initialize();
    bench::fill_register(repository);
    const std::vector<std::int64_t> ids =
        workflows::instructors_with_outstanding_balance(workflows::summarize_instructor_balances(repository));
    std::vector<workflows::SettlementStatement> built;
    const double read_s = bench::seconds_of([&] { built = workflows::build_settlement_statements(repository, ids); });

    std::vector<double> program;
    std::vector<double> floor;
    for (int round = 0; round < ROUNDS; ++round) {
        const auto run_program = [&] {
            const fs::path folder = fresh_folder(scratch.path(), "program", round);
            program.push_back(bench::seconds_of([&] {
                Progress progress;
                storage::ReadSession session = repository.read_session();
                if (workflows::save_settlement_statements(repository, session, ids, folder, "오르반초등학교",
                                                          ISSUE_DATE, progress) != ids.size())
                    std::abort();
            }));
            clear_folder(folder);
        };
        if (round % 2 == 0)
            run_program();
        const fs::path folder = fresh_folder(scratch.path(), "floor", round);
        floor.push_back(bench::seconds_of([&] {
            const excel::xlsx::WorkbookScratch parts(folder);
            // On as many threads as the saving uses, a few files at a time.
            for_each_index(
                built.size(),
                [&](std::size_t i) {
                    const fs::path path = folder / (std::to_string(i) + ".xlsx");
                    excel::xlsx::write_new_workbook(
                        excel::settlement_statement_workbook(built[i], "오르반초등학교", ISSUE_DATE), path, parts);
                    sync_file(path);
                },
                FILES_PER_TURN);
        }));
        clear_folder(folder);
        if (round % 2 == 1)
            run_program();
    }
    const double program_s = bench::median(program);
    const double floor_s = bench::median(floor);
    std::printf("statements for %zu instructors: %.3f s (writing the workbooks alone %.3f s, reading the register for "
                "them %.3f s)\n",
                ids.size(), program_s, floor_s, read_s);
    std::printf("RESULT statements_all statements=%zu program_ms=%.0f floor_ms=%.0f write_floor_ratio=%.2f\n",
                ids.size(), program_s * 1e3, floor_s * 1e3, program_s / floor_s);
    return 0;
}
