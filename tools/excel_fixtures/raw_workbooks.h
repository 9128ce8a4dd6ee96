#pragma once

// Builders of workbook containers for tests: a raw ZIP writer that can set
// any flag and declare any size (for refused containers), and the minimal
// parts of a workbook whose sheet XML the test writes itself.

#include "common/hex.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane::fixtures {

struct RawZipEntry {
    std::string name;
    std::string data;                           // as stored in the file
    std::uint16_t method = 0;                   // 0 stored, 8 deflated
    std::optional<std::uint64_t> declared_size; // uncompressed size; data.size() when absent
    std::uint16_t flags = 0;                    // general-purpose flags
};

Bytes build_zip(const std::vector<RawZipEntry>& entries);
void write_bytes(const std::filesystem::path& path, const Bytes& bytes);

struct SheetPart {
    std::string name;
    std::string xml; // the whole worksheet part
};

// The parts of a workbook with these sheets (and, when given, a shared-string
// table and a style part), ready for build_zip.
std::vector<RawZipEntry> workbook_entries(const std::vector<SheetPart>& sheets,
                                          const std::optional<std::string>& shared_strings = std::nullopt,
                                          const std::optional<std::string>& styles = std::nullopt);

// A worksheet part around the given sheetData content and extra elements
// that follow sheetData (mergeCells and the like).
std::string worksheet_xml(const std::string& sheet_data, const std::string& after_sheet_data = "");

} // namespace orvane::fixtures
