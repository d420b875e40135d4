/*
 * Reads a typed date by cutting it into numbers and words, then prints its parts in the order the
 * format asks for. A month's name settles which number is which; without one, the place of a
 * four-digit year and the size of the numbers do. Reading is all or nothing: one word that names
 * no month, or one number too many, and there is no date. A part that is 0 counts as missing from
 * parsing through to printing.
 */
#include "engine/format/Dates.h"

#include "foundation/text/TextCase.h"

#include <array>
#include <vector>

using Orvane::DateFormat;

namespace Engine {
namespace {

// A name's index is its month less one, which both reading and printing rely on.
constexpr std::array<std::wstring_view, 12> kMonths = {L"January",   L"February", L"March",    L"April",
                                                       L"May",       L"June",     L"July",     L"August",
                                                       L"September", L"October",  L"November", L"December"};

struct Date {
    int year = 0, month = 0, day = 0; // 0 where the text has none.
};

struct Token {
    std::wstring text;
    bool isNumber = false;
};

bool isDigit(wchar_t character)
{
    return character >= L'0' && character <= L'9';
}

// Other letters separate words, so "März" becomes "M" and "rz", neither of which names a month.
bool isLetter(wchar_t character)
{
    return (character >= L'a' && character <= L'z') || (character >= L'A' && character <= L'Z');
}

// Numbers and words; "14th" is the number 14.
std::vector<Token> tokensOf(std::wstring_view text)
{
    std::vector<Token> tokens;
    for (std::size_t at = 0; at < text.size();) {
        const bool number = isDigit(text[at]);
        if (!number && !isLetter(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && (number ? isDigit(text[end]) : isLetter(text[end])))
            ++end;
        std::wstring piece(text.substr(at, end - at));
        // Dropped only right after a digit and in lower case; any other word stays and has to name
        // a month.
        const bool ordinalEnding = !number && at > 0 && isDigit(text[at - 1]) &&
                                   (piece == L"st" || piece == L"nd" || piece == L"rd" || piece == L"th");
        if (!ordinalEnding)
            tokens.push_back({std::move(piece), number});
        at = end;
    }
    return tokens;
}

// 1 to 12 for "Mar", "march", "Sept."; 0 for another word.
int monthNamed(const std::wstring& word)
{
    const std::wstring lower = Orvane::ToLower(word);
    for (std::size_t index = 0; index < kMonths.size(); ++index) {
        const std::wstring name = Orvane::ToLower(kMonths[index]);
        // Three letters are the fewest that tell all months apart: "ma" could be March or May.
        if (lower.size() >= 3 && name.starts_with(lower))
            return static_cast<int>(index) + 1;
    }
    return 0;
}

std::optional<Date> parsed(std::wstring_view text)
{
    const std::vector<Token> tokens = tokensOf(text);
    Date date;
    std::vector<const Token*> numbers;
    for (const Token& token : tokens) {
        if (token.isNumber) {
            // These point into `tokens`, which must not change from here on.
            numbers.push_back(&token);
        } else if (date.month != 0 || (date.month = monthNamed(token.text)) == 0) {
            return std::nullopt;
        }
    }
    // Longer numbers give 0 without reaching stoi, which could overflow on them.
    const auto value = [](const Token* token) { return token->text.size() > 4 ? 0 : std::stoi(token->text); };
    const auto isYear = [](const Token* token) { return token->text.size() == 4; };
    if (date.month != 0) {
        for (const Token* number : numbers) {
            int& part = isYear(number) ? date.year : date.day;
            // A part that is already filled means a second day or year, as in "May 14 15", which
            // can't be settled.
            if (part != 0 || number->text.size() > 4)
                return std::nullopt;
            part = value(number);
        }
    } else if (numbers.size() == 3 && isYear(numbers[0])) {
        date = {value(numbers[0]), value(numbers[1]), value(numbers[2])};
    } else if (numbers.size() == 3 && isYear(numbers[2])) {
        // The month is taken to come first unless that number is too large for one: "03/04/2020"
        // is March 4, while "14/05/2020" is May 14.
        const bool dayFirst = value(numbers[0]) > 12;
        date = {value(numbers[2]), value(numbers[dayFirst ? 1 : 0]), value(numbers[dayFirst ? 0 : 1])};
    } else if (numbers.size() == 2 && isYear(numbers[0])) {
        // The day stays 0. A span of years such as "2019-2020" also comes here, and the check
        // below rejects 2020 as a month.
        date = {value(numbers[0]), value(numbers[1])};
    } else if (numbers.size() == 2 && isYear(numbers[1])) {
        date = {value(numbers[1]), value(numbers[0])};
    } else if (numbers.size() == 2 && !isYear(numbers[0]) && !isYear(numbers[1])) {
        const bool dayFirst = value(numbers[0]) > 12;
        date = {0, value(numbers[dayFirst ? 1 : 0]), value(numbers[dayFirst ? 0 : 1])};
    } else if (numbers.size() == 1 && isYear(numbers[0])) {
        date.year = value(numbers[0]);
    } else {
        return std::nullopt;
    }
    // Days are checked against 31 whatever the month, so "02/31" passes. A day without a month is
    // refused, which FormatDate relies on when it joins the two.
    if (date.month < 0 || date.month > 12 || date.day < 0 || date.day > 31 ||
        (date.day != 0 && date.month == 0))
        return std::nullopt;
    return date;
}

} // namespace

std::optional<std::wstring> FormatDate(std::wstring_view typed, DateFormat format, bool withYear)
{
    if (format == DateFormat::AsTyped)
        return std::nullopt;
    const std::optional<Date> date = parsed(typed);
    if (!date)
        return std::nullopt;
    // Leaving the year out makes it look missing, so the code below needs no other test for it.
    const int year = withYear ? date->year : 0;
    // Going through a number drops leading zeros: "05" prints as "5".
    std::wstring month, day = date->day != 0 ? std::to_wstring(date->day) : L"";
    if (date->month != 0) {
        const std::wstring_view name = kMonths[date->month - 1];
        month = format == DateFormat::YearMonthDay ? name.substr(0, 3) : name;
    }
    std::vector<std::wstring> parts;
    const auto add = [&](std::wstring part) {
        if (!part.empty())
            parts.push_back(std::move(part));
    };
    switch (format) {
    case DateFormat::MonthDayYear:
        // Month and day form one part so that the comma follows the day directly: "May 14, 2020",
        // but "May 2020" without a day and "May 14" without a year.
        add(month + (month.empty() || day.empty() ? L"" : L" ") + day +
            (year != 0 && !day.empty() ? L"," : L""));
        break;
    case DateFormat::DayMonthYear:
        add(day);
        add(month);
        break;
    default:
        if (year != 0)
            add(std::to_wstring(year));
        add(month);
        add(day);
        break;
    }
    // YearMonthDay has already put its year first, as in "2020 Mar 14".
    if (year != 0 && format != DateFormat::YearMonthDay)
        add(std::to_wstring(year));
    // Stays empty when only a year was read and withYear is false; that is still an answer, unlike
    // the nothing returned for an unreadable date.
    std::wstring text;
    for (const std::wstring& part : parts)
        text += (text.empty() ? L"" : L" ") + part;
    return text;
}

} // namespace Engine
