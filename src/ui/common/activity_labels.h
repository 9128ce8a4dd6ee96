#pragma once

// The Korean words for what the register records in codes: the audit
// trail's events and entities, and what a restore point came before.

#include "storage/restore_points.h"

#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvane::ui {

// Every event type the program writes to the audit trail.
std::vector<std::string_view> audit_event_types();

// "고용보험 고지 반영", "강사 수정", ...: the event with what its detail adds.
QString audit_event_label(std::string_view event_type, std::string_view detail_code);
// The kind of event alone, for choosing events by kind.
QString audit_event_type_label(std::string_view event_type);
// "강사", "고지 반영", ...
QString audit_entity_label(std::string_view entity_type);

// "고용보험 고지 반영 전", "하루 첫 실행", ...
QString restore_point_cause_label(storage::RestorePointCause cause);

// A file size as the clerk reads it: "12.3 MB".
QString file_size_text(std::uintmax_t bytes);

} // namespace orvane::ui
