// Loading the agency's notices: a generated 100,000-row industrial notice
// (14 columns) and employment notice (26 columns), each parsed end to end by
// its reader, side by side in one run with (a) openpyxl's fastest full read
// of the same file (read-only mode, every cell's value visited) and (b) the
// floor: a bare libzip inflate and expat tokenise of the same parts on the
// same threads as the reader's. Medians of interleaved repetitions, of the
// wall-clock and of the CPU time of every thread; the reader's peak memory
// is measured in a child process that does nothing else.

#include "common/parallel.h"
#include "excel/employment_notice.h"
#include "excel/industrial_notice.h"
#include "excel/xlsx/sheet_reader.h"
#include "excel_fixtures/notice_workbooks.h"
#include "platform/files.h"
#include "support/measure.h"

#include <expat.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The sheets fill the loader's row limit exactly: headers, workers, total.
constexpr std::size_t SHEET_ROWS = 100'000;
constexpr std::size_t EMPLOYMENT_WORKERS = SHEET_ROWS - 3;
constexpr std::size_t INDUSTRIAL_WORKERS = SHEET_ROWS - 2;
constexpr int OWN_RUNS = 7;
constexpr int OPENPYXL_RUNS = 3;

double seconds_of(const std::function<void()>& run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU seconds this process has used so far, on every thread.
double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Appends the wall-clock and the CPU seconds `run` takes.
void time_into(const std::function<void()>& run, std::vector<double>& wall, std::vector<double>& cpu)
{
    const double cpu_before = cpu_seconds();
    wall.push_back(seconds_of(run));
    cpu.push_back(cpu_seconds() - cpu_before);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The floor: the file read, every XML part the reader reads inflated with
// libzip and tokenised by an expat parser without handlers, on the reader's
// threads. Small parts are tokenised on this thread as they inflate. A sheet
// the reader reads in row chunks is inflated on a thread of its own while
// this one cuts it at row tags into chunks of the reader's size, each
// tokenised whole on one of as many worker threads as the reader has.
class TokenisingWorkers {
  public:
    explicit TokenisingWorkers(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this] { work(); });
    }
    ~TokenisingWorkers()
    {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    TokenisingWorkers(const TokenisingWorkers&) = delete;
    TokenisingWorkers& operator=(const TokenisingWorkers&) = delete;

    // Waits while as many chunks are queued as the reader keeps in flight.
    void submit(std::string chunk)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queued_.size() < threads_.size() + 2; });
        queued_.push_back(std::move(chunk));
        changed_.notify_all();
    }

  private:
    void work()
    {
        for (;;) {
            std::string chunk;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return closed_ || !queued_.empty(); });
                if (queued_.empty())
                    return;
                chunk = std::move(queued_.front());
                queued_.pop_front();
            }
            changed_.notify_all();
            tokenise({"<sheetData>", chunk, "</sheetData>"});
        }
    }

    static void tokenise(std::initializer_list<std::string_view> pieces)
    {
        XML_Parser parser = XML_ParserCreate(nullptr);
        for (const std::string_view piece : pieces)
            if (XML_Parse(parser, piece.data(), static_cast<int>(piece.size()), XML_FALSE) != XML_STATUS_OK)
                std::abort();
        if (XML_Parse(parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK)
            std::abort();
        XML_ParserFree(parser);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queued_;
    bool closed_ = false;
    std::vector<std::thread> threads_; // last: they use everything above
};

// Inflates an entry on a thread of its own into a short queue of pieces.
class InflatingThread {
  public:
    explicit InflatingThread(zip_file_t* file) : thread_([this, file] { run(file); }) {}
    ~InflatingThread() { thread_.join(); }
    InflatingThread(const InflatingThread&) = delete;
    InflatingThread& operator=(const InflatingThread&) = delete;

    // The next piece; empty at the end.
    std::string next()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !queued_.empty() || finished_; });
        if (queued_.empty())
            return {};
        std::string piece = std::move(queued_.front());
        queued_.pop_front();
        changed_.notify_all();
        return piece;
    }

  private:
    static constexpr std::size_t PIECE_BYTES = 256 * 1024;
    static constexpr std::size_t MOST_QUEUED = 8;

    void run(zip_file_t* file)
    {
        for (;;) {
            std::string piece(PIECE_BYTES, '\0');
            const zip_int64_t got = zip_fread(file, piece.data(), piece.size());
            if (got < 0)
                std::abort();
            std::unique_lock lock(mutex_);
            if (got == 0) {
                finished_ = true;
                changed_.notify_all();
                return;
            }
            piece.resize(static_cast<std::size_t>(got));
            changed_.wait(lock, [this] { return queued_.size() < MOST_QUEUED; });
            queued_.push_back(std::move(piece));
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queued_;
    bool finished_ = false;
    std::thread thread_; // last: it uses everything above
};

void tokenise_in_chunks(zip_file_t* file, const orvane::excel::xlsx::SheetReadTuning& tuning)
{
    constexpr std::string_view ROW = "<row ";
    constexpr std::string_view END = "</sheetData>";
    TokenisingWorkers workers(tuning.workers);
    XML_Parser around = XML_ParserCreate(nullptr);
    const auto feed_around = [&](std::string_view text, bool last) {
        if (XML_Parse(around, text.data(), static_cast<int>(text.size()), last) != XML_STATUS_OK)
            std::abort();
    };
    InflatingThread inflating(file);
    std::string pending;
    bool in_rows = false;
    bool after_rows = false;
    for (std::string piece = inflating.next(); !piece.empty(); piece = inflating.next()) {
        if (after_rows) {
            feed_around(piece, false);
            continue;
        }
        pending += piece;
        if (!in_rows) {
            const std::size_t first = pending.find(ROW);
            if (first == std::string::npos)
                continue;
            feed_around(std::string_view(pending).substr(0, first), false);
            pending.erase(0, first);
            in_rows = true;
        }
        for (std::size_t cut; pending.size() > tuning.chunk_bytes &&
                              (cut = pending.find(ROW, tuning.chunk_bytes)) != std::string::npos;) {
            workers.submit(pending.substr(0, cut));
            pending.erase(0, cut);
        }
        if (const std::size_t end = pending.find(END); end != std::string::npos) {
            workers.submit(pending.substr(0, end));
            feed_around(std::string_view(pending).substr(end), false);
            pending.clear();
            after_rows = true;
        }
    }
    if (!after_rows)
        std::abort(); // the fixture's sheet always has rows
    feed_around({}, true);
    XML_ParserFree(around);
}

void inflate_and_tokenise(const std::filesystem::path& path)
{
    const orvane::excel::xlsx::SheetReadTuning tuning;
    const orvane::Bytes bytes = orvane::platform::read_file(path);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive)
        std::abort();
    std::vector<char> piece(64 * 1024);
    for (const char* name : {"_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                             "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
        zip_stat_t stat;
        if (zip_stat(archive, name, 0, &stat) != 0)
            continue;
        zip_file_t* file = zip_fopen(archive, name, 0);
        if (!file)
            std::abort();
        const bool sheet = std::string_view(name).starts_with("xl/worksheets/");
        if (sheet && tuning.workers > 0 && stat.size >= tuning.min_parallel_bytes) {
            tokenise_in_chunks(file, tuning);
        } else {
            XML_Parser parser = XML_ParserCreate(nullptr);
            for (zip_int64_t got; (got = zip_fread(file, piece.data(), piece.size())) > 0;)
                if (XML_Parse(parser, piece.data(), static_cast<int>(got), XML_FALSE) != XML_STATUS_OK)
                    std::abort();
            if (XML_Parse(parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK)
                std::abort();
            XML_ParserFree(parser);
        }
        zip_fclose(file);
    }
    zip_discard(archive);
}

// openpyxl's own timing of its fastest full read, run `runs` times in one
// interpreter: the streaming read-only mode, visiting the value of every
// cell of every sheet (faster than its default load, which builds every cell
// object and its style).
std::vector<double> openpyxl_loads(const std::filesystem::path& path, int runs)
{
    const std::string command = "/usr/bin/python3 -c \"import sys, time, openpyxl\n"
                                "for _ in range(" +
                                std::to_string(runs) +
                                "):\n"
                                "    t = time.perf_counter()\n"
                                "    book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                                "    for sheet in book.worksheets:\n"
                                "        for row in sheet.iter_rows(values_only=True):\n"
                                "            for value in row:\n"
                                "                pass\n"
                                "    book.close()\n"
                                "    print(time.perf_counter() - t)\" '" +
                                path.string() + "'";
    std::vector<double> times;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return times;
    char line[64];
    while (std::fgets(line, sizeof line, pipe))
        times.push_back(std::strtod(line, nullptr));
    pclose(pipe);
    return times;
}

// Peak resident memory, in MiB, of a fresh process that only parses `path`:
// this program started again with --parse-once, which reports its own
// high-water mark (a fork's own figure would still count the parent's pages).
double peak_mib_of(const std::string& kind, const std::filesystem::path& path)
{
    const std::string command = "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' --parse-once " +
                                kind + " '" + path.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    return read ? std::strtod(line, nullptr) / 1024.0 : -1;
}

void parse_once(const std::string& kind, const std::filesystem::path& path)
{
    if (kind == "employment")
        orvane::excel::parse_employment_notice(path);
    else
        orvane::excel::parse_industrial_notice(path);
}

struct Figures {
    double own = 0;
    double floor = 0;
    double own_cpu = 0;
    double floor_cpu = 0;
    double openpyxl = 0;
    double peak_mib = 0;
    double file_mib = 0;
};

Figures measure(const std::string& kind, const std::filesystem::path& path, const std::function<void()>& parse)
{
    std::vector<double> own;
    std::vector<double> floor;
    std::vector<double> own_cpu;
    std::vector<double> floor_cpu;
    // Alternating which side runs first keeps a warm or cold start off one side.
    for (int i = 0; i < OWN_RUNS; ++i) {
        if (i % 2 == 0)
            time_into(parse, own, own_cpu);
        time_into([&] { inflate_and_tokenise(path); }, floor, floor_cpu);
        if (i % 2 == 1)
            time_into(parse, own, own_cpu);
    }
    const std::vector<double> openpyxl = openpyxl_loads(path, OPENPYXL_RUNS);
    return Figures{median(own),
                   median(floor),
                   median(own_cpu),
                   median(floor_cpu),
                   openpyxl.empty() ? 0 : median(openpyxl),
                   peak_mib_of(kind, path),
                   static_cast<double>(std::filesystem::file_size(path)) / (1024 * 1024)};
}

void report(const std::string& name, const Figures& f)
{
    std::printf("%s: %.1f MiB file; reader %.3f s (CPU %.3f s), floor %.3f s (CPU %.3f s), openpyxl %.2f s"
                " (medians of %d/%d; %u sheet workers, %zu usable cores)\n",
                name.c_str(), f.file_mib, f.own, f.own_cpu, f.floor, f.floor_cpu, f.openpyxl, OWN_RUNS, OPENPYXL_RUNS,
                orvane::excel::xlsx::SheetReadTuning{}.workers, orvane::usable_cores());
    std::printf("RESULT %s openpyxl_speedup=%.1f floor_ratio=%.2f cpu_floor_ratio=%.2f peak_mib=%.0f\n", name.c_str(),
                f.openpyxl / f.own, f.own / f.floor, f.own_cpu / f.floor_cpu, f.peak_mib);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--parse-once") {
        parse_once(argv[2], argv[3]);
        std::printf("%ld\n", static_cast<long>(orvane::bench::process_status_bytes("VmHWM") / 1024));
        return 0;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvane-bench-notice-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto employment = folder / "employment.xlsx";
    const auto industrial = folder / "industrial.xlsx";
    orvane::fixtures::write_fixture_workbook(employment,
                                             {orvane::fixtures::employment_notice_sheet(EMPLOYMENT_WORKERS)});
    orvane::fixtures::write_fixture_workbook(industrial,
                                             {orvane::fixtures::industrial_notice_sheet(INDUSTRIAL_WORKERS)});

    const Figures employment_figures = measure("employment", employment, [&] {
        if (orvane::excel::parse_employment_notice(employment).rows.size() != EMPLOYMENT_WORKERS)
            std::abort();
    });
    const Figures industrial_figures = measure("industrial", industrial, [&] {
        if (orvane::excel::parse_industrial_notice(industrial).rows.size() != INDUSTRIAL_WORKERS)
            std::abort();
    });
    std::filesystem::remove_all(folder);
    report("notice_load_employment", employment_figures);
    report("notice_load", industrial_figures);
    return 0;
}
