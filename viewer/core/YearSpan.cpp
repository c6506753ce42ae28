#include "viewer/core/YearSpan.h"

#include <sqlcipher/sqlite3.h>

#include <optional>

namespace YearSpan {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

void skipBlanks(std::string_view text, size_t &pos)
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
}

// Four digits at `pos` with no digit after them: the year, `pos` past it.
std::optional<int> readYear(std::string_view text, size_t &pos)
{
    if (text.size() - pos < 4)
        return std::nullopt;
    int value = 0;
    for (size_t i = pos; i < pos + 4; ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (pos + 4 < text.size() && isDigit(text[pos + 4]))
        return std::nullopt;
    pos += 4;
    return value;
}

// A dash at `pos`: `pos` past it.
bool readDash(std::string_view text, size_t &pos)
{
    for (const std::string_view dash : {std::string_view("-"), std::string_view("~"),
                                        std::string_view("\xEF\xBD\x9E"),    // U+FF5E
                                        std::string_view("\xE2\x80\x93")}) { // U+2013
        if (text.substr(pos, dash.size()) == dash) {
            pos += dash.size();
            return true;
        }
    }
    return false;
}

void yearspanFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const std::string_view cell = text ? std::string_view(text, size_t(bytes)) : std::string_view();
    sqlite3_result_int(context, contains(cell, sqlite3_value_int64(argv[1])) ? 1 : 0);
}

} // namespace

bool contains(std::string_view cell, long long year)
{
    size_t pos = 0;
    skipBlanks(cell, pos);
    const std::optional<int> first = readYear(cell, pos);
    skipBlanks(cell, pos);
    if (!readDash(cell, pos))
        return false;
    // Digits right at the dash belong to the span: they must be its last year.
    // After a blank, digits that are no year are what follows an open end
    // ("2015- 433MHz").
    std::optional<int> last;
    if (pos < cell.size() && isDigit(cell[pos])) {
        last = readYear(cell, pos);
        if (!last)
            return false;
    } else {
        skipBlanks(cell, pos);
        size_t after = pos;
        if (readDash(cell, after))
            return false;
        last = readYear(cell, pos);
    }
    if (!first && !last)
        return false;
    if (first && last && *first > *last)
        return false;
    return (!first || year >= *first) && (!last || year <= *last);
}

int install(sqlite3 *db)
{
    return sqlite3_create_function_v2(db, "yearspan", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      yearspanFunction, nullptr, nullptr, nullptr);
}

} // namespace YearSpan
