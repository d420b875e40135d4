/*
 * Looks up, tests and cleans the fields of a record, and shortens text of several lines to one.
 * GetField and IsEmpty treat a missing field and an empty one alike, though the record's equality
 * tells them apart.
 */
#include "foundation/record/QMRecord.h"

#include "foundation/text/TidyText.h"

#include <algorithm>

namespace {
constexpr std::wstring_view kLineBreaks = L"\r\n";
}

const CStyledString& QMRecord::GetField(Field field) const
{
    // Static because a reference to it is returned, which must outlive the call.
    static const CStyledString empty;
    const auto found = m_fields.find(field);
    return found == m_fields.end() ? empty : found->second;
}

bool QMRecord::IsEmpty() const
{
    return std::ranges::all_of(m_fields, [](const auto& entry) {
        const auto& [field, value] = entry;
        return value.empty() || field == Field::RecordNumber || field == Field::ReadStatus ||
               field == Field::Rating;
    });
}

void RemoveControls(QMRecord& record)
{
    for (const auto& [field, value] : record.fields()) {
        CStyledString kept;
        value.forEachRun([&kept](std::wstring_view text, const TextStyle& style) {
            kept.AddStyledText(stringByRemovingControls(std::wstring(text)), style);
        });
        // Removal can only shorten the text, so comparing lengths is enough. The field is already
        // in the map, so assigning to it leaves this loop's iterators valid.
        if (kept.length() != value.length())
            record.SetField(field, std::move(kept));
    }
    record.SetReferenceTypeName(stringByRemovingControls(record.GetReferenceTypeName(), true));
}

std::wstring FirstParagraph(std::wstring_view text)
{
    return std::wstring(text.substr(0, text.find_first_of(kLineBreaks)));
}

std::wstring MultipleAuthors(std::wstring_view text, int maxLength)
{
    std::wstring result;
    while (true) {
        const std::size_t lineEnd = text.find_first_of(kLineBreaks);
        result += text.substr(0, lineEnd);
        // Lines are kept whole, so the result may exceed the limit: "Smith", "Jones" and "Lee"
        // with a limit of 8 give "Smith" (5), then "Smith; Jones" (12), and stop there.
        if (lineEnd == text.npos || std::ssize(result) >= maxLength)
            return result;
        result += L"; ";
        text.remove_prefix(lineEnd + 1);
    }
}
