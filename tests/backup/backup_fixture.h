#pragma once

// A data folder with a repository on it, instructors stored through a
// protector that plays one user, and ways to look at what is on disk.

#include "backup/backup.h"
#include "storage/crypto.h"
#include "storage/paths.h"
#include "storage/repository.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane::backup::testing {

// Protects by XOR with a one-byte user key behind a marker; another key (or
// another user) cannot unprotect, like DPAPI. Not secret, only faithful to the
// DataProtector contract.
class UserProtector final : public storage::DataProtector {
  public:
    UserProtector(std::uint8_t user_key, int version) : user_key_(user_key), version_(version) {}

    int version() const override { return version_; }
    Bytes protect(std::string_view plaintext) const override;
    std::string unprotect(std::span<const std::uint8_t> ciphertext, int version) const override;

  private:
    std::uint8_t user_key_;
    int version_;
};

struct InstructorFields {
    std::string name;
    std::string resident_number;
    std::string birth_date;
    std::string employment_ledger;
    std::string industrial_ledger;

    bool operator==(const InstructorFields&) const = default;
};

// One user's data folder under a temporary root.
class DataFolder {
  public:
    DataFolder(const std::filesystem::path& base, std::shared_ptr<const storage::DataProtector> protector);
    DataFolder(const std::filesystem::path& base, std::uint8_t user_key, int protector_version = 1);

    const storage::AppDataPaths& paths() const { return paths_; }
    const storage::InsuranceRepository& repository() const { return repository_; }

    // Creates the database with the given instructors and organisation name.
    void create(const std::vector<InstructorFields>& instructors, const std::string& organization);
    void add_instructor(const InstructorFields& fields) const;

    // The instructors unprotected with this folder's protector, with their
    // stored encryption_version.
    std::vector<std::pair<InstructorFields, std::int64_t>> instructors() const;

  private:
    storage::AppDataPaths paths_;
    storage::InsuranceRepository repository_;
};

extern const std::vector<InstructorFields> SAMPLE_INSTRUCTORS;

// Every table's rows, with the schema version: equal for databases that hold
// the same data even when their files differ byte for byte.
std::string database_content(const std::filesystem::path& database);

// Kinds of damage the whole check of a database must find. SQLite's
// quick_check misses the index entry; a connection that opened the file
// read-only misses the CHECK constraint.
enum class Damage { page, index_entry, foreign_key, check_constraint };

// Damages the rollback-journal database file `database`, holding at least one
// payment line, in place.
void damage_database(const std::filesystem::path& database, Damage damage);

// Every regular file under `root` with its bytes.
std::map<std::filesystem::path, Bytes> file_tree(const std::filesystem::path& root);

} // namespace orvane::backup::testing
