// What hostile workbook shapes cost when a notice is loaded: each file goes
// through the safe loader once in a fresh process that does nothing else,
// which reports its peak resident memory, set beside the file's size and
// the bytes its parts inflate to; the load time is the median of a few runs
// in this process. Every file stays inside the loader's size and ratio
// limits, so the shape itself decides the cost.
//   empty_strings  a shared-string table of 18 million empty entries
//   shared_sheets  ten sheets that all point at one 60,000-row part
//   empty_cells    100,000 rows of 200 empty cells each (within the limits)
//   long_attribute one row carrying a 40 MiB attribute
//   long_comment   a sheet holding one 99 MiB comment

#include "excel/common/excel_format_error.h"
#include "excel/common/safe_workbook.h"
#include "excel_fixtures/raw_workbooks.h"
#include "support/measure.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RUNS = 3;
constexpr std::size_t EMPTY_STRINGS = 18'000'000;
constexpr int SHARED_SHEETS = 10;
constexpr int SHARED_SHEET_ROWS = 60'000;
constexpr int EMPTY_CELL_ROWS = 100'000;
constexpr int EMPTY_CELL_COLUMNS = 200;
constexpr std::size_t LONG_ATTRIBUTE_BYTES = std::size_t{40} << 20;
constexpr std::size_t LONG_COMMENT_BYTES = std::size_t{99} << 20;

struct Part {
    std::string name;
    std::string data;
};

// Deflates every part at the highest level and adds one stored entry of
// random bytes, so that the whole stays under the loader's compression ratio
// of 200 however well the parts compress.
void write_package(const std::filesystem::path& path, const std::vector<Part>& parts)
{
    std::uint64_t inflated = 0;
    for (const Part& part : parts)
        inflated += part.data.size();
    // The padding is stored, so the file is never smaller than inflated / 180. Counting the
    // padding itself, the ratio stays at or below about 181: 90,000,000 inflated bytes get 500,000
    // bytes of padding, and 90,500,000 / 500,000 = 181.
    std::string padding(inflated / 180, '\0');
    // The fixed seed gives the same padding on every run, so file sizes stay comparable between
    // runs.
    std::mt19937_64 random(7);
    for (char& c : padding)
        c = static_cast<char>(random());

    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        std::abort();
    // libzip keeps a pointer to the data rather than a copy (the last argument 0 leaves ownership
    // here), so whatever is passed as `data` must stay alive until zip_close. The parts and the
    // padding both do.
    const auto add = [&](const std::string& name, const std::string& data, zip_int32_t method) {
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 9) != 0)
            std::abort();
    };
    for (const Part& part : parts)
        add(part.name, part.data, ZIP_CM_DEFLATE);
    add("padding.bin", padding, ZIP_CM_STORE);
    // Compression and writing happen in this call, so errors from either surface here and not
    // while entries are added.
    if (zip_close(archive) != 0)
        std::abort();
}

std::vector<Part> parts_of(const std::vector<orvane::fixtures::RawZipEntry>& entries)
{
    std::vector<Part> parts;
    for (const auto& entry : entries)
        parts.push_back({entry.name, entry.data});
    return parts;
}

void write_empty_strings(const std::filesystem::path& path)
{
    std::string strings = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    // Room for five bytes an entry plus the wrapping tags avoids regrowing and copying a string of
    // some 90 MB.
    strings.reserve(EMPTY_STRINGS * 5 + 100);
    for (std::size_t i = 0; i < EMPTY_STRINGS; ++i)
        strings += "<si/>";
    strings += "</sst>";
    // The only cell is of type "s" with value 0, an index into the table, so the sheet refers to
    // just the first of the entries.
    const std::string sheet = orvane::fixtures::worksheet_xml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)");
    write_package(path, parts_of(orvane::fixtures::workbook_entries({{"sheet", sheet}}, strings)));
}

void write_shared_sheets(const std::filesystem::path& path)
{
    std::string data;
    for (int row = 1; row <= SHARED_SHEET_ROWS; ++row) {
        const std::string r = std::to_string(row);
        data += "<row r=\"" + r + "\">";
        for (const char* column : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"})
            data += std::string("<c r=\"") + column + r + "\"><v>" + std::to_string(row * 7 % 1000) + "</v></c>";
        data += "</row>";
    }
    std::vector<orvane::fixtures::SheetPart> sheets;
    // Only the first sheet carries the rows; the parts made for the others are dropped in the next
    // loop.
    for (int i = 1; i <= SHARED_SHEETS; ++i)
        sheets.push_back({"s" + std::to_string(i), i == 1 ? orvane::fixtures::worksheet_xml(data) : ""});
    std::vector<Part> parts;
    for (Part& part : parts_of(orvane::fixtures::workbook_entries(sheets))) {
        if (part.name.starts_with("xl/worksheets/") && part.name != "xl/worksheets/sheet1.xml")
            continue;
        // Sheets 2 to 10 keep their own relationships, but each target is rewritten to sheet1.xml.
        // The search includes ".xml", so one sheet number can't match the start of another. A
        // target that isn't found makes replace throw instead of leaving a half-changed package.
        if (part.name == "xl/_rels/workbook.xml.rels")
            for (int i = 2; i <= SHARED_SHEETS; ++i) {
                const std::string target = "worksheets/sheet" + std::to_string(i) + ".xml";
                part.data.replace(part.data.find(target), target.size(), "worksheets/sheet1.xml");
            }
        parts.push_back(std::move(part));
    }
    write_package(path, parts);
}

void write_empty_cells(const std::filesystem::path& path)
{
    std::string data;
    data.reserve(static_cast<std::size_t>(EMPTY_CELL_ROWS) * (EMPTY_CELL_COLUMNS * 4 + 12));
    for (int row = 0; row < EMPTY_CELL_ROWS; ++row) {
        data += "<row>";
        // Neither rows nor cells carry a reference, so their positions follow from their order
        // alone. A row takes 11 bytes of tags and 800 of cells, about 81 MB in all.
        for (int column = 0; column < EMPTY_CELL_COLUMNS; ++column)
            data += "<c/>";
        data += "</row>";
    }
    write_package(path,
                  parts_of(orvane::fixtures::workbook_entries({{"sheet", orvane::fixtures::worksheet_xml(data)}})));
}

// One token that never seems to end: expat parses it again with every piece.
void write_long_token(const std::filesystem::path& path, const std::string& sheet_data)
{
    write_package(
        path, parts_of(orvane::fixtures::workbook_entries({{"sheet", orvane::fixtures::worksheet_xml(sheet_data)}})));
}

void write_long_attribute(const std::filesystem::path& path)
{
    write_long_token(path, R"(<row r="1" pad=")" + std::string(LONG_ATTRIBUTE_BYTES, 'a') + R"("/>)");
}

void write_long_comment(const std::filesystem::path& path)
{
    write_long_token(path, "<!--" + std::string(LONG_COMMENT_BYTES, 'a') + "-->");
}

// "loaded" or the refusal's code.
std::string load_once(const std::filesystem::path& path)
{
    // Only a format refusal becomes an outcome. Any other exception, such as a failed allocation,
    // leaves this function.
    try {
        orvane::excel::load_safe_workbook(path);
    } catch (const orvane::excel::ExcelFormatError& error) {
        return error.code();
    }
    return "loaded";
}

// Peak resident memory, in MiB, of this program started again to load
// `path` and nothing else, and what the load came to.
std::pair<double, std::string> peak_of(const std::filesystem::path& path)
{
    // The link is resolved here because inside the shell that popen starts, /proc/self would no
    // longer mean this program.
    const std::string command =
        "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' --load-once '" + path.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {-1, "?"};
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    if (!read)
        return {-1, "?"};
    // The width of 95 leaves a byte for the terminator and stops at white space, so the outcome
    // has to be a single word. A line "51200 loaded" becomes 50.0 MiB and "loaded"; a line without
    // both fields counts as no measurement.
    char outcome[96] = {};
    long kib = -1;
    if (std::sscanf(line, "%ld %95s", &kib, outcome) != 2)
        return {-1, "?"};
    return {static_cast<double>(kib) / 1024.0, outcome};
}

// Refused loads are timed just like completed ones. With three runs the middle element is the
// median; an even count would give the upper of the two middle values.
double median_seconds(const std::filesystem::path& path)
{
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i) {
        const auto start = Clock::now();
        load_once(path);
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Adds up the sizes recorded in the archive without inflating anything. The padding is included,
// and a part shared by several sheets counts once. An archive that can't be opened gives 0.
double inflated_mib(const std::filesystem::path& path)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    double total = 0;
    for (zip_int64_t i = 0; archive && i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) == 0)
            total += static_cast<double>(stat.size);
    }
    if (archive)
        zip_discard(archive);
    return total / (1024 * 1024);
}

// A peak of -1 with outcome "?" means the child process gave no usable line.
struct Figures {
    double file_mib = 0;
    double inflated_mib = 0;
    double peak_mib = 0;
    double seconds = 0;
    std::string outcome;
};

Figures measure(const std::string& name, const std::filesystem::path& path)
{
    Figures f;
    f.file_mib = static_cast<double>(std::filesystem::file_size(path)) / (1024 * 1024);
    f.inflated_mib = inflated_mib(path);
    std::tie(f.peak_mib, f.outcome) = peak_of(path);
    f.seconds = median_seconds(path);
    std::printf("%s: %.2f MiB file, %.1f MiB inflated; %s in %.3f s (median of %d); peak %.0f MiB = %.0f x file, "
                "%.2f x inflated\n",
                name.c_str(), f.file_mib, f.inflated_mib, f.outcome.c_str(), f.seconds, RUNS, f.peak_mib,
                f.peak_mib / f.file_mib, f.peak_mib / f.inflated_mib);
    std::fflush(stdout);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--load-once") {
        const std::string outcome = load_once(argv[2]);
        std::printf("%ld %s\n", static_cast<long>(orvane::bench::process_status_bytes("VmHWM") / 1024),
                    outcome.c_str());
        return 0;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvane-bench-hostile-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::vector<std::pair<std::string, std::function<void(const std::filesystem::path&)>>> shapes{
        {"empty_strings", write_empty_strings}, {"shared_sheets", write_shared_sheets},
        {"empty_cells", write_empty_cells},     {"long_attribute", write_long_attribute},
        {"long_comment", write_long_comment},
    };
    std::string result = "RESULT notice_load_hostile";
    for (const auto& [name, write] : shapes) {
        const auto path = folder / (name + ".xlsx");
        write(path);
        const Figures f = measure(name, path);
        std::filesystem::remove(path);
        char figures[160];
        std::snprintf(figures, sizeof figures, " %s_peak_per_file=%.0f %s_seconds=%.3f", name.c_str(),
                      f.peak_mib / f.file_mib, name.c_str(), f.seconds);
        result += figures;
    }
    std::filesystem::remove_all(folder);
    std::printf("%s\n", result.c_str());
    return 0;
}
