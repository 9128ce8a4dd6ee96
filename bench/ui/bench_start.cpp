// The real program's start, timed from outside: from the moment the process
// is started to the first paint of its window, and to the dashboard's
// figures on screen, on registers of 500, 5,000 and 20,000 instructors with
// 36 months each, on the offscreen platform. Each register is started warm
// (the database file in the page cache) and cold (the file evicted with
// posix_fadvise(POSIX_FADV_DONTNEED) before every start); every figure is the
// median of the rounds, after one start that is not counted (the day's
// first start also makes the day's restore point).
//
// The dashboard's figures are set against the floor of their reads: the
// instructors' rows and a plain scan of every payment, notice, manual and
// opening line summed in C, added to the start on the small register, as
// the figures can come neither before there is a window nor before their
// rows are read.
//
//   bench_start [--rounds N]
//   bench_start --prepare FOLDER INSTRUCTORS [MONTHS]   a register laid out
//       for starting the program by hand: LOCALAPPDATA=FOLDER/local,
//       XDG_CONFIG_HOME=FOLDER/config

#include "common/parallel.h"
#include "storage/crypto.h"
#include "storage/repository.h"
#include "support/measure.h"
#include "support/register_builder.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

extern char** environ;

namespace {

using namespace orvane;
namespace fs = std::filesystem;

constexpr int MONTHS = 36;

// One register laid out where the program looks for it.
struct Home {
    fs::path local;  // LOCALAPPDATA
    fs::path config; // XDG_CONFIG_HOME
    fs::path database() const { return local / "Kestrine" / "Orvane" / "data" / "data.db"; }
    fs::path key_file() const { return config / "Kestrine" / "Orvane" / "field-protection.key"; }
};

Home build_home(const fs::path& folder, int instructors, int months = MONTHS)
{
    Home home{folder / "local", folder / "config"};
    const storage::InsuranceRepository repository(home.database(),
                                                  std::make_shared<storage::UserKeyFileProtector>(home.key_file()));
    repository.initialize();
    const double seconds =
        bench::seconds_of([&] { bench::fill_register(repository, {.instructors = instructors, .months = months}); });
    std::printf("register %d x %d built in %.1f s (%.0f MiB)\n", instructors, months, seconds,
                static_cast<double>(fs::file_size(home.database())) / (1024.0 * 1024.0));
    std::fflush(stdout);
    return home;
}

void evict(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) {
        return;
    }
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

struct StartTimes {
    double painted_ms = 0;
    double figures_ms = 0;
};

// One start of the program with "--exit-after-start", timed by the lines it
// writes when the window is painted and when the figures are shown.
StartTimes start_once(const Home& home, bool cold)
{
    if (cold) {
        for (const char* suffix : {"", "-wal"}) {
            fs::path file = home.database();
            file += suffix;
            evict(file);
        }
    }
    std::vector<std::string> variables = {"LOCALAPPDATA=" + home.local.string(),
                                          "XDG_CONFIG_HOME=" + home.config.string(), "QT_QPA_PLATFORM=offscreen"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (entry.rfind("LOCALAPPDATA=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
            entry.rfind("QT_QPA_PLATFORM=", 0) != 0) {
            variables.push_back(entry);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::string program = ORVANE_PROGRAM;
    std::string argument = "--exit-after-start";
    char* argv[] = {program.data(), argument.data(), nullptr};

    int output[2];
    if (::pipe(output) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const auto started = std::chrono::steady_clock::now();
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);

    StartTimes times;
    const auto since_start = [&started] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    };
    FILE* lines = ::fdopen(output[0], "r");
    char line[256];
    while (std::fgets(line, sizeof line, lines) != nullptr) {
        if (std::strstr(line, "window painted") != nullptr) {
            times.painted_ms = since_start();
        } else if (std::strstr(line, "dashboard figures shown") != nullptr) {
            times.figures_ms = since_start();
        }
    }
    std::fclose(lines);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || times.painted_ms == 0 || times.figures_ms == 0) {
        std::fprintf(stderr, "the program did not start as it should (status %d)\n", status);
        std::exit(1);
    }
    return times;
}

struct Starts {
    StartTimes warm;
    StartTimes cold;
};

Starts time_starts(const Home& home, int rounds)
{
    start_once(home, false);
    std::vector<double> painted[2];
    std::vector<double> figures[2];
    for (int round = 0; round < rounds; ++round) {
        for (const bool cold : {false, true}) {
            const StartTimes times = start_once(home, cold);
            painted[cold].push_back(times.painted_ms);
            figures[cold].push_back(times.figures_ms);
        }
    }
    return {{bench::median(painted[0]), bench::median(figures[0])},
            {bench::median(painted[1]), bench::median(figures[1])}};
}

// The reads the dashboard's figures need, as bare SQL scans summed in C.
double figures_floor_ms(const Home& home)
{
    const char* const scans[] = {
        ("SELECT id, name_encrypted, birth_date_encrypted, course, status, employment_insured, industrial_insured "
         "FROM instructors"),
        "SELECT instructor_id, employment_deduction, industrial_deduction FROM monthly_payments",
        "SELECT instructor_id, insurance_worker_unemployment, adjusted_worker_paid_amount FROM employment_notices",
        "SELECT instructor_id, insurance_total, 0 FROM industrial_notices",
        "SELECT instructor_id, paid_amount, 0 FROM manual_insurance_payments",
        "SELECT instructor_id, employment_balance, industrial_balance FROM opening_balances",
    };
    std::vector<double> rounds;
    for (int round = 0; round < 3; ++round) {
        rounds.push_back(bench::seconds_of([&] {
                             sqlite3* db = nullptr;
                             sqlite3_open_v2(home.database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
                             std::unordered_map<std::int64_t, std::pair<std::int64_t, std::int64_t>> sums;
                             std::vector<std::string> names;
                             for (const char* sql : scans) {
                                 sqlite3_stmt* statement = nullptr;
                                 if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
                                     std::fprintf(stderr, "floor scan failed: %s\n", sqlite3_errmsg(db));
                                     std::exit(1);
                                 }
                                 const bool instructors = std::strstr(sql, "FROM instructors") != nullptr;
                                 while (sqlite3_step(statement) == SQLITE_ROW) {
                                     if (instructors) {
                                         names.emplace_back(
                                             static_cast<const char*>(sqlite3_column_blob(statement, 1)),
                                             static_cast<std::size_t>(sqlite3_column_bytes(statement, 1)));
                                         continue;
                                     }
                                     auto& sum = sums[sqlite3_column_int64(statement, 0)];
                                     sum.first += sqlite3_column_int64(statement, 1);
                                     sum.second += sqlite3_column_int64(statement, 2);
                                 }
                                 sqlite3_finalize(statement);
                             }
                             sqlite3_close(db);
                             if (sums.empty() || names.empty()) {
                                 std::abort();
                             }
                         }) *
                         1e3);
    }
    return bench::median(rounds);
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--prepare") == 0) {
        const Home home = build_home(argv[2], std::atoi(argv[3]), argc == 5 ? std::atoi(argv[4]) : MONTHS);
        std::printf("LOCALAPPDATA=%s XDG_CONFIG_HOME=%s\n", home.local.c_str(), home.config.c_str());
        return 0;
    }
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[++i]));
        }
    }
    std::map<int, Starts> starts;
    double floor_20000 = 0;
    for (const int instructors : {500, 5000, 20000}) {
        const bench::ScratchFolder scratch;
        const Home home = build_home(scratch.path(), instructors);
        starts[instructors] = time_starts(home, rounds);
        const Starts& measured = starts[instructors];
        std::printf("%5d x %d (medians of %d): warm window %.0f ms, figures %.0f ms; cold window %.0f ms, "
                    "figures %.0f ms\n",
                    instructors, MONTHS, rounds, measured.warm.painted_ms, measured.warm.figures_ms,
                    measured.cold.painted_ms, measured.cold.figures_ms);
        if (instructors == 20000) {
            floor_20000 = figures_floor_ms(home);
            std::printf("      floor of the dashboard's reads at 20,000 x %d: %.0f ms\n", MONTHS, floor_20000);
        }
        std::fflush(stdout);
    }
    const Starts& small = starts[500];
    const Starts& large = starts[20000];
    const double filled_floor = small.warm.painted_ms + floor_20000;
    std::printf("RESULT start start_ms_500=%.0f start_ms_20000=%.0f size_ratio=%.2f cold_size_ratio=%.2f "
                "filled_ms_20000=%.0f filled_floor_ratio=%.2f cores=%d\n",
                small.warm.painted_ms, large.warm.painted_ms, large.warm.painted_ms / small.warm.painted_ms,
                large.cold.painted_ms / small.cold.painted_ms, large.warm.figures_ms,
                large.warm.figures_ms / filled_floor, static_cast<int>(usable_cores()));
    return 0;
}
