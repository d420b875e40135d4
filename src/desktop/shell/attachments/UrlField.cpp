#include "desktop/shell/attachments/UrlField.h"

namespace {

bool AlreadyHasUrl(const std::wstring& text, const std::wstring& url)
{
    for (size_t at = text.find(url); at != std::wstring::npos; at = text.find(url, at + 1)) {
        const bool starts = at == 0 || text[at - 1] == L'\r' || text[at - 1] == L'\n';
        const size_t end = at + url.size();
        if (starts && (end == text.size() || text[end] == L'\r' || text[end] == L'\n'))
            return true;
    }
    return false;
}

} // namespace

bool UpdateUrlField(CStyledString& text, const std::wstring& url, bool skipIfPresent)
{
    if (url.empty() || (skipIfPresent && AlreadyHasUrl(text.text(), url)))
        return false;
    if (!text.text().empty() && !text.text().ends_with(L'\r'))
        text += L'\r';
    text += url;
    return true;
}
