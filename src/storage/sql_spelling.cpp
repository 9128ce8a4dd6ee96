#include "storage/sql_spelling.h"

#include <algorithm>
#include <cstddef>

namespace orvane::storage {

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Letters, digits, '_' and '$', and every byte of a non-ASCII character, as
// SQLite's tokenizer takes them into a name.
bool is_name_char(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '$' || byte >= 0x80;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return out;
}

// The index just past a quoted token opened at `start`, whose closing quote
// is `close`; a doubled closing quote stands for itself.
std::size_t past_quoted(std::string_view sql, std::size_t start, char close)
{
    std::size_t i = start + 1;
    while (i < sql.size()) {
        if (sql[i] == close) {
            if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

// The unquoted name inside a quoted identifier, doubled quotes undone.
std::string unquoted(std::string_view quoted)
{
    const char close = quoted.front() == '[' ? ']' : quoted.front();
    std::string name;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        name += quoted[i];
        if (quoted[i] == close && close != ']')
            ++i;
    }
    return lower(name);
}

std::string canonical_operator(std::string_view op)
{
    if (op == "!=")
        return "<>";
    if (op == "==")
        return "=";
    return std::string(op);
}

std::vector<std::string> tokens_of(std::string_view sql)
{
    static constexpr std::string_view LONG_OPERATORS[] = {"->>", "<>", "!=", "==", "<=", ">=", "||", "<<", ">>", "->"};
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (is_space(c)) {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            const std::size_t end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (sql.substr(i, 2) == "/*") {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == '\'') {
            const std::size_t end = past_quoted(sql, i, '\'');
            tokens.emplace_back(sql.substr(i, end - i));
            i = end;
        } else if (c == '"' || c == '`' || c == '[') {
            const std::size_t end = past_quoted(sql, i, c == '[' ? ']' : c);
            tokens.push_back(unquoted(sql.substr(i, end - i)));
            i = end;
        } else if (is_name_char(c)) {
            // Names, keywords and numbers alike: a number's digits and
            // exponent letters stay together.
            std::size_t end = i;
            while (end < sql.size() && (is_name_char(sql[end]) || (is_digit(c) && sql[end] == '.')))
                ++end;
            tokens.push_back(lower(sql.substr(i, end - i)));
            i = end;
        } else {
            std::size_t length = 1;
            for (const std::string_view op : LONG_OPERATORS) {
                if (sql.substr(i, op.size()) == op) {
                    length = op.size();
                    break;
                }
            }
            tokens.push_back(canonical_operator(sql.substr(i, length)));
            i += length;
        }
    }
    return tokens;
}

// `a IS NOT b` as `a <> b` and `a IS b` as `a = b`; IS [NOT] NULL stays.
std::vector<std::string> comparisons_as_operators(const std::vector<std::string>& tokens)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto at = [&](std::size_t k) { return k < tokens.size() ? std::string_view(tokens[k]) : ""; };
        if (tokens[i] == "is" && at(i + 1) == "not" && at(i + 2) != "null") {
            out.emplace_back("<>");
            ++i;
        } else if (tokens[i] == "is" && at(i + 1) != "not" && at(i + 1) != "null") {
            out.emplace_back("=");
        } else {
            out.push_back(tokens[i]);
        }
    }
    return out;
}

using Tokens = std::vector<std::string>;

bool opens_table_constraint(std::string_view token)
{
    return token == "constraint" || token == "primary" || token == "unique" || token == "check" || token == "foreign";
}

// Whether a clause of a column definition begins at `i`: the clauses are
// the same whatever their order.
bool opens_column_clause(const Tokens& column, std::size_t i)
{
    const std::string& token = column[i];
    if (token == "null")
        return column[i - 1] != "not" && column[i - 1] != "default";
    return token == "constraint" || token == "primary" || token == "not" || token == "unique" || token == "check" ||
           token == "default" || token == "collate" || token == "references" || token == "generated";
}

// One column definition with its clauses in one order, and without NOT
// NULL when it holds PRIMARY KEY.
Tokens canonical_column(const Tokens& column)
{
    std::vector<Tokens> clauses{{}};
    int depth = 0;
    std::size_t named_until = 0; // CONSTRAINT name stays with the clause it names
    for (std::size_t i = 0; i < column.size(); ++i) {
        if (depth == 0 && i > 0 && i >= named_until && opens_column_clause(column, i)) {
            clauses.emplace_back();
            if (column[i] == "constraint")
                named_until = i + 3;
        }
        if (column[i] == "(")
            ++depth;
        else if (column[i] == ")")
            --depth;
        clauses.back().push_back(column[i]);
    }
    // The first part is the name and the type.
    std::vector<Tokens> rest(clauses.begin() + 1, clauses.end());
    const bool primary_key = std::any_of(rest.begin(), rest.end(), [](const Tokens& c) { return c[0] == "primary"; });
    if (primary_key)
        std::erase(rest, Tokens{"not", "null"});
    std::sort(rest.begin(), rest.end());
    Tokens out = clauses.front();
    for (const Tokens& clause : rest)
        out.insert(out.end(), clause.begin(), clause.end());
    return out;
}

// A CREATE TABLE statement with each column's clauses in one order and its
// table constraints in one order; the columns keep theirs, which is part of
// the table's meaning.
Tokens canonical_table(const Tokens& tokens)
{
    const auto open = std::find(tokens.begin(), tokens.end(), "(");
    if (tokens.size() < 3 || tokens[0] != "create" || tokens[1] != "table" || open == tokens.end())
        return tokens;
    Tokens out(tokens.begin(), open + 1);
    std::vector<Tokens> columns;
    std::vector<Tokens> constraints;
    Tokens part;
    int depth = 1;
    auto it = open + 1;
    for (; it != tokens.end(); ++it) {
        if (*it == "(") {
            ++depth;
        } else if (*it == ")" && --depth == 0) {
            break;
        } else if (*it == "," && depth == 1) {
            if (part.empty())
                return tokens;
            (opens_table_constraint(part.front()) ? constraints : columns).push_back(std::move(part));
            part.clear();
            continue;
        }
        part.push_back(*it);
    }
    if (it == tokens.end() || part.empty())
        return tokens;
    (opens_table_constraint(part.front()) ? constraints : columns).push_back(std::move(part));
    std::sort(constraints.begin(), constraints.end());
    for (const Tokens& column : columns) {
        const Tokens canonical = canonical_column(column);
        out.insert(out.end(), canonical.begin(), canonical.end());
        out.emplace_back(",");
    }
    for (const Tokens& constraint : constraints) {
        out.insert(out.end(), constraint.begin(), constraint.end());
        out.emplace_back(",");
    }
    out.back() = ")";
    out.insert(out.end(), it + 1, tokens.end());
    return out;
}

} // namespace

std::vector<std::string> spelling_key(std::string_view definition)
{
    return canonical_table(comparisons_as_operators(tokens_of(definition)));
}

} // namespace orvane::storage
