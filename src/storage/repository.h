#pragma once

// InsuranceRepository: the one object through which the program reads and
// writes its database. It keeps no connection: every operation opens its
// own and closes it before returning, so the file can be replaced between
// two operations (restore). Each write is one BEGIN IMMEDIATE transaction
// holding its checks, its rows and its audit event.
//
// The stores are split by file behind this one class: repository.cpp holds
// the core below; each register store adds its own file.

#include "common/hex.h"
#include "storage/crypto.h"
#include "storage/sqlite.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace orvane::storage {

// Every stored timestamp: UTC, whole seconds, "+00:00", e.g.
// "2025-03-01T09:15:00+00:00".
std::string utc_now_text();

inline constexpr int BUSY_TIMEOUT_MS = 10000;

class InsuranceRepository {
public:
    // Stores both; touches nothing on disk. `protector` must be set.
    InsuranceRepository(std::filesystem::path database_path, std::shared_ptr<const DataProtector> protector);

    const std::filesystem::path& database_path() const { return database_path_; }
    const DataProtector& protector() const { return *protector_; }

    // ---- Connections ---------------------------------------------------

    // Creates the database folder, then creates or migrates the schema.
    void initialize() const;

    // A new configured connection (foreign keys on and verified, WAL,
    // synchronous FULL, 10 s busy wait) in autocommit mode. The caller owns it.
    Connection connect() const;

    // Runs `body(connection)` inside BEGIN IMMEDIATE on a fresh connection,
    // commits when it returns normally and rolls back on every other exit
    // (including a failing COMMIT). Returns what `body` returns.
    template <typename Body>
    auto transaction(Body&& body) const -> std::invoke_result_t<Body&, Connection&>
    {
        Connection connection = connect();
        TransactionScope scope(connection);
        if constexpr (std::is_void_v<std::invoke_result_t<Body&, Connection&>>) {
            body(connection);
            scope.commit();
        } else {
            auto result = body(connection);
            scope.commit();
            return result;
        }
    }

    // PRAGMA user_version of the database.
    int schema_version() const;

    // ---- Audit, settings, backups, reset ---------------------------------

    // Connection-level: writes one audit row inside the caller's transaction
    // and returns its id. Codes that break the audit-code rule fail with
    // DomainError "invalid_audit_code" before anything is written.
    static std::int64_t append_audit_event(Connection& connection, std::string_view event_type,
                                           std::string_view entity_type, std::optional<std::int64_t> entity_id,
                                           std::string_view detail_code);

    std::optional<std::string> get_setting(std::string_view key) const;
    // Inserts or replaces the value; no audit event.
    void set_setting(std::string_view key, std::string_view value) const;

    // `backup_id` 16 bytes, `file_fingerprint` 32 bytes; returns the new
    // backup_history id and writes "backup_created".
    std::int64_t record_backup(std::span<const std::uint8_t> backup_id, int container_version,
                               int source_schema_version, std::span<const std::uint8_t> file_fingerprint) const;
    bool has_completed_backup() const;
    // Writes "backup_restored" and returns its id.
    std::int64_t record_restore() const;

    // Empties every table but schema_metadata in one transaction, leaving the
    // one "app_data_reset" audit row.
    void reset_all_data() const;

private:
    std::filesystem::path database_path_;
    std::shared_ptr<const DataProtector> protector_;
};

}  // namespace orvane::storage
