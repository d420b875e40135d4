#include "desktop/fulltext/scraper/LinkText.h"

#include <QUrl>

namespace LinkText {
namespace {

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

bool IsOneOf(wchar_t c, const wchar_t* chars)
{
    return c != 0 && std::wstring_view(chars).find(c) != std::wstring_view::npos;
}

} // namespace

bool Parses(const std::wstring& text)
{
    return QUrl(QString::fromStdWString(text), QUrl::StrictMode).isValid();
}

bool GetHostFromUrl(const std::wstring& url, std::wstring& host, bool appendSlash)
{
    host.clear();
    if (url.empty())
        return false;
    QUrl parsed(QString::fromStdWString(url), QUrl::StrictMode);
    if (!parsed.isValid()) {
        // Cut before the path: at the first "/" that neither begins nor ends the text and follows neither
        // "/" nor ":".
        for (size_t i = 1; i + 1 < url.size(); ++i) {
            if (url[i] == L'/' && url[i - 1] != L'/' && url[i - 1] != L':') {
                parsed = QUrl(QString::fromStdWString(url.substr(0, i)), QUrl::StrictMode);
                break;
            }
        }
    }
    host = parsed.isValid() ? parsed.host(QUrl::FullyEncoded).toStdWString() : std::wstring();
    if (!host.empty() && appendSlash)
        host += L'/';
    return !host.empty();
}

std::wstring CharToPercentEncoding(wchar_t ch)
{
    if (ch < 1 || ch > 127)
        return {};
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    return {L'%', kDigits[ch >> 4], kDigits[ch & 15]};
}

void PercentDecodeSpecificChars(std::wstring& text, const wchar_t* chars)
{
    for (size_t at = text.rfind(L'%'); at != std::wstring::npos;
         at = at == 0 ? std::wstring::npos : text.rfind(L'%', at - 1)) {
        if (at + 2 >= text.size())
            continue;
        const int high = HexValue(text[at + 1]), low = HexValue(text[at + 2]);
        if (high < 0 || low < 0)
            continue;
        const auto c = static_cast<wchar_t>(high * 16 + low);
        if (IsOneOf(c, chars))
            text.replace(at, 3, 1, c);
    }
}

bool PercentEncodeSpecificChars(std::wstring& text, const wchar_t* chars, size_t first)
{
    if (text.size() < first + 1)
        return false;
    bool changed = false;
    for (size_t i = text.size(); i-- > first;) {
        if (text[i] >= 1 && text[i] <= 127 && IsOneOf(text[i], chars)) {
            text.replace(i, 1, CharToPercentEncoding(text[i]));
            changed = true;
        }
    }
    return changed;
}

void PercentEncode(std::wstring& text)
{
    const QByteArray decoded = QByteArray::fromPercentEncoding(QString::fromStdWString(text).toUtf8());
    const QString unescaped = QString::fromUtf8(decoded);
    if (unescaped.toUtf8() != decoded)
        return; // Not UTF-8.
    text = QString::fromLatin1(unescaped.toUtf8().toPercentEncoding("!#$&'()*+,/:;=?@[]~")).toStdWString();
}

bool AdjustLinkPercentEncoding(std::wstring& text)
{
    if (Parses(text))
        return false;
    std::wstring copy = text;
    PercentEncode(copy);
    if (!Parses(copy))
        return false;
    text = std::move(copy);
    return true;
}

bool AdjustLinkPercentEncoding(FullTextUrl& link)
{
    return AdjustLinkPercentEncoding(link.m_strUrl);
}

std::wstring NormalizeFormLink(const std::wstring& link)
{
    std::wstring out;
    for (size_t i = 0; i < link.size(); ++i) {
        if (link[i] == L'#' && i > 0 && link[i - 1] != L'&')
            out += L"%23";
        else
            out += link[i];
    }
    return out;
}

bool AddLinkToList(const std::wstring& link, const FullTextUrl& base, FullTextUrlList& list)
{
    if (link.empty() || list.IsInList(link))
        return false;
    return list.Insert(FullTextUrl(link, base), false);
}

} // namespace LinkText
