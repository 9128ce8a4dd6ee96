/*
 * Joins the names in INSTRUCTOR_COLUMNS into comma-separated select lists, one of every column and
 * one of those whose listing is set. Each list is built on the first call and kept for later ones.
 */
#include "storage/instructor_columns.h"

namespace orvane::storage {

namespace {

template <typename Keep> std::string column_list(Keep keep)
{
    std::string list;
    for (const InstructorColumn& column : INSTRUCTOR_COLUMNS) {
        // The separator goes before each name but the first: a and b give "a, b".
        if (keep(column))
            list += (list.empty() ? "" : ", ") + std::string(column.name);
    }
    return list;
}

} // namespace

const std::string& instructor_select_list()
{
    static const std::string list = column_list([](const InstructorColumn&) { return true; });
    return list;
}

const std::string& instructor_listing_select_list()
{
    static const std::string list = column_list(
        [](const InstructorColumn& column) { return !std::holds_alternative<std::monostate>(column.listing); });
    return list;
}

} // namespace orvane::storage
