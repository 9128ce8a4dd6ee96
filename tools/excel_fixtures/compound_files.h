#pragma once

// OLE compound files for tests: the container Excel saves a password-
// protected workbook in, and the shape of a legacy .xls.

#include "common/hex.h"

#include <string>
#include <vector>

namespace orvane::fixtures {

struct CompoundLayout {
    // List the allocation table's sector through a DIFAT sector instead of
    // the header, as files past 7 MiB must.
    bool table_through_difat = false;
};

// A compound file of 512-byte sectors whose directory holds a root entry
// and an empty stream of each name, four entries to a directory sector.
Bytes compound_file(const std::vector<std::string>& streams, const CompoundLayout& layout = {});

// The streams an encrypted workbook package is saved in.
inline const std::vector<std::string> ENCRYPTED_PACKAGE_STREAMS{"EncryptionInfo", "EncryptedPackage"};

} // namespace orvane::fixtures
