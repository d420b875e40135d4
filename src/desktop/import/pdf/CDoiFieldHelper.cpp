/*
 * Reduces the text of a DOI field to bare DOIs and compares single DOIs with them. The constructor
 * normalizes the text, goes through its lines, strips the labels from each and keeps what has the
 * shape of a DOI. IsMatch normalizes its argument in the same way, and the plain comparison relies
 * on that.
 */
#include "desktop/import/pdf/CDoiFieldHelper.h"

#include "foundation/prefs/Preferences.h"
#include "foundation/text/TextPieces.h"

using Common::Trim;

namespace {

constexpr std::wstring_view kDoiStart = L"10.";
constexpr std::wstring_view kTrailingLabels[] = {L"[doi]", L"[pii]"};
constexpr wchar_t kFullWidthZero = L'\uFF10', kFullWidthNine = L'\uFF19';

// In small letters and plain digits. Only ASCII letters have a case in a DOI.
std::wstring normalized(std::wstring_view text)
{
    std::wstring result(text);
    for (wchar_t& c : result) {
        if (c >= L'A' && c <= L'Z')
            c += L'a' - L'A';
        else if (c >= kFullWidthZero && c <= kFullWidthNine)
            c += L'0' - kFullWidthZero;
    }
    return result;
}

std::vector<std::wstring> leadingLabels()
{
    std::vector<std::wstring> labels{L"doi", L":"};
    // The lines are in small letters by now, so a host set with capitals would match none of them.
    const std::wstring host = normalized(Common::Preferences::strDoiResolverHost.value());
    for (const wchar_t* start : {L"http://", L"https://", L"http://dx.", L"https://dx."})
        labels.push_back(start + host + L'/');
    return labels;
}

// Tries each label once, in the order listed, so that stacked ones come off in turn: "doi:
// 10.1000/x" loses "doi", then the colon and the space, which leaves "10.1000/x".
std::wstring_view withoutLabels(std::wstring_view line)
{
    for (const std::wstring& label : leadingLabels()) {
        if (!line.starts_with(label))
            continue;
        line = Trim(line.substr(label.size()));
        if (line.starts_with(L':'))
            line = Trim(line.substr(1));
    }
    for (const std::wstring_view label : kTrailingLabels) {
        if (line.ends_with(label))
            line = Trim(line.substr(0, line.size() - label.size()));
    }
    return line;
}

} // namespace

CDoiFieldHelper::CDoiFieldHelper(std::wstring_view fieldText)
{
    const std::wstring text = normalized(fieldText);
    for (const std::wstring_view line : Common::NonEmptyLines(text)) {
        // The first line that has no "10.", or that begins with a slash, ends the reading; the
        // lines below it aren't looked at.
        if (line.find(kDoiStart) == line.npos || line.starts_with(L'/'))
            break;
        const std::wstring_view doi = withoutLabels(line);
        // Something must follow the first slash. "10.1000/" has it at index 7 of 8 characters, and
        // 7 < 7 fails; without a slash, npos fails as well.
        if (doi.starts_with(kDoiStart) && doi.find(L'/') < doi.size() - 1)
            m_dois.emplace_back(doi);
    }
}

bool CDoiFieldHelper::IsMatch(std::wstring_view doi) const
{
    return std::ranges::find(m_dois, normalized(doi)) != m_dois.end();
}
