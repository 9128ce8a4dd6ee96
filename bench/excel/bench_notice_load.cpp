// Loading the agency's notices: a generated 100,000-row industrial notice
// (14 columns) and employment notice (26 columns), each parsed end to end by
// its reader, side by side in one run with (a) openpyxl's fastest full read
// of the same file (read-only mode, every cell's value visited) and (b) the
// floor: a bare libzip inflate and expat tokenise of the same parts. Medians of interleaved repetitions; the reader's
// peak memory is measured in a child process that does nothing else.

#include "excel/employment_notice.h"
#include "excel/industrial_notice.h"
#include "excel_fixtures/notice_workbooks.h"
#include "platform/files.h"
#include "support/measure.h"

#include <expat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Reads the file, then inflates every XML part the reader reads and feeds it
// to an expat parser without handlers.
void inflate_and_tokenise(const std::filesystem::path& path)
{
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
        zip_file_t* file = zip_fopen(archive, name, 0);
        if (!file)
            continue;
        XML_Parser parser = XML_ParserCreate(nullptr);
        for (zip_int64_t got; (got = zip_fread(file, piece.data(), piece.size())) > 0;)
            if (XML_Parse(parser, piece.data(), static_cast<int>(got), XML_FALSE) != XML_STATUS_OK)
                std::abort();
        if (XML_Parse(parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK)
            std::abort();
        XML_ParserFree(parser);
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
    double openpyxl = 0;
    double peak_mib = 0;
    double file_mib = 0;
};

Figures measure(const std::string& kind, const std::filesystem::path& path, const std::function<void()>& parse)
{
    std::vector<double> own;
    std::vector<double> floor;
    // Alternating which side runs first keeps a warm or cold start off one side.
    for (int i = 0; i < OWN_RUNS; ++i) {
        if (i % 2 == 0)
            own.push_back(seconds_of(parse));
        floor.push_back(seconds_of([&] { inflate_and_tokenise(path); }));
        if (i % 2 == 1)
            own.push_back(seconds_of(parse));
    }
    const std::vector<double> openpyxl = openpyxl_loads(path, OPENPYXL_RUNS);
    return Figures{median(own), median(floor), openpyxl.empty() ? 0 : median(openpyxl), peak_mib_of(kind, path),
                   static_cast<double>(std::filesystem::file_size(path)) / (1024 * 1024)};
}

void report(const std::string& name, const Figures& f)
{
    std::printf("%s: %.1f MiB file; reader %.3f s, floor %.3f s, openpyxl %.2f s (medians of %d/%d)\n", name.c_str(),
                f.file_mib, f.own, f.floor, f.openpyxl, OWN_RUNS, OPENPYXL_RUNS);
    std::printf("RESULT %s openpyxl_speedup=%.1f floor_ratio=%.2f peak_mib=%.0f\n", name.c_str(), f.openpyxl / f.own,
                f.own / f.floor, f.peak_mib);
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
