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

bool opens_table_constraint(std::string_view token)
{
    return token == "constraint" || token == "primary" || token == "unique" || token == "check" || token == "foreign";
}

// A column definition (tokens [begin, end) of the column list) that holds
// PRIMARY KEY outside its parentheses, without its NOT NULL.
void drop_not_null_of_key_column(std::vector<std::string>& tokens, std::size_t begin, std::size_t end)
{
    if (begin == end || opens_table_constraint(tokens[begin]))
        return;
    bool primary_key = false;
    std::vector<std::size_t> not_nulls;
    int depth = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (tokens[i] == "(")
            ++depth;
        else if (tokens[i] == ")")
            --depth;
        else if (depth == 0 && i + 1 < end && tokens[i] == "primary" && tokens[i + 1] == "key")
            primary_key = true;
        else if (depth == 0 && i + 1 < end && tokens[i] == "not" && tokens[i + 1] == "null")
            not_nulls.push_back(i);
    }
    if (!primary_key)
        return;
    for (auto it = not_nulls.rbegin(); it != not_nulls.rend(); ++it)
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(*it),
                     tokens.begin() + static_cast<std::ptrdiff_t>(*it) + 2);
}

// The same for every column of a CREATE TABLE statement.
void drop_not_null_of_key_columns(std::vector<std::string>& tokens)
{
    if (tokens.size() < 3 || tokens[0] != "create" || tokens[1] != "table")
        return;
    const auto open = std::find(tokens.begin(), tokens.end(), "(");
    if (open == tokens.end())
        return;
    // Walked from the last column back, so that erasing leaves the earlier
    // positions as they were.
    std::vector<std::pair<std::size_t, std::size_t>> columns;
    std::size_t start = static_cast<std::size_t>(open - tokens.begin()) + 1;
    int depth = 1;
    for (std::size_t i = start; i < tokens.size() && depth > 0; ++i) {
        if (tokens[i] == "(") {
            ++depth;
        } else if (tokens[i] == ")") {
            if (--depth == 0)
                columns.emplace_back(start, i);
        } else if (tokens[i] == "," && depth == 1) {
            columns.emplace_back(start, i);
            start = i + 1;
        }
    }
    for (auto it = columns.rbegin(); it != columns.rend(); ++it)
        drop_not_null_of_key_column(tokens, it->first, it->second);
}

} // namespace

std::vector<std::string> spelling_key(std::string_view definition)
{
    std::vector<std::string> tokens = comparisons_as_operators(tokens_of(definition));
    drop_not_null_of_key_columns(tokens);
    return tokens;
}

} // namespace orvane::storage
