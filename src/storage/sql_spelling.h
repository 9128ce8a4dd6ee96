#pragma once

// How a CREATE statement reads once the way it was typed is set aside.
// Earlier releases wrote the same tables, indexes and triggers with other
// spacing, letter case and quoting, and with a few forms of their own; the
// key below is equal for every such spelling of one definition and differs
// for any other change, so that a definition can be recognised as this
// program's before it is rewritten in this build's own text.

#include <string>
#include <string_view>
#include <vector>

namespace orvane::storage {

// The definition's tokens with white space and comments dropped, names and
// keywords in lower case and unquoted, each operator in one form, and in a
// table the clauses of each column and the table constraints in one order
// (the columns keep theirs). Beyond those, two forms count as one although
// their meaning may differ, since the rewrite that follows a match replaces
// them by this build's text: `IS` and `IS NOT` between two values against
// `=` and `<>`, and NOT NULL on a primary-key column.
std::vector<std::string> spelling_key(std::string_view definition);

} // namespace orvane::storage
