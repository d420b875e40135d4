#include "desktop/fulltext/scraper/PageText.h"

#include "desktop/fulltext/rules/RuleParts.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

constexpr qsizetype kSniffedBytes = 2048;

// The charset that the page's own head names.
std::string DeclaredCharset(const std::string& lower)
{
    static const QRegularExpression meta(R"(<meta[^>]+charset\s*=\s*["']?([a-z0-9_.:-]+))");
    const auto match =
        meta.match(QString::fromLatin1(lower.data(), std::min<qsizetype>(kSniffedBytes, lower.size())));
    return match.hasMatch() ? match.captured(1).toStdString() : std::string();
}

} // namespace

PageText::PageText(std::string raw, std::string_view charset)
    : m_raw(std::move(raw)), m_text(m_raw), m_searching(std::max(kReadings * m_raw.size(), kLeastSearching))
{
    Rules::ToLower(m_text);
    m_charset = charset.empty() ? DeclaredCharset(m_text) : std::string(charset);
    Rules::ToLower(m_charset);
    if (m_charset.empty() || !QStringDecoder(m_charset.c_str()).isValid())
        m_charset = "windows-1252";
}

std::wstring PageText::decode(std::string_view bytes) const
{
    QStringDecoder decoder(m_charset.c_str());
    return QString(decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))))
        .toStdWString();
}

std::wstring PageText::baseAddress(const std::wstring& base,
                                   const std::function<bool(std::wstring&)>& find) const
{
    if (!m_ownBase) {
        std::wstring own;
        m_ownBase = find(own) ? own : std::wstring();
    }
    return m_ownBase->empty() ? base : *m_ownBase;
}

const std::vector<uint32_t>& PageText::unclosedTagStarts() const
{
    if (!m_unclosed) {
        std::vector<uint32_t> starts;
        constexpr auto kNone = std::string::npos;
        size_t open = kNone;
        bool closed = false;
        for (size_t i = 0; i < m_text.size(); ++i) {
            if (m_text[i] == '<') {
                if (open != kNone && !closed)
                    starts.push_back(static_cast<uint32_t>(open));
                open = i;
                closed = false;
            } else if (m_text[i] == '>') {
                closed = true;
            }
        }
        if (open != kNone && !closed)
            starts.push_back(static_cast<uint32_t>(open));
        m_unclosed = std::move(starts);
    }
    return *m_unclosed;
}

bool PageText::spend(size_t bytes) const
{
    if (bytes > m_searching) {
        m_searching = 0;
        return false;
    }
    m_searching -= bytes;
    return true;
}

const std::vector<uint32_t>& PageText::occurrences(const std::string& needle) const
{
    auto found = m_occurrences.find(needle);
    if (found == m_occurrences.end()) {
        static const std::vector<uint32_t> kNone;
        if (!spend(m_text.size()))
            return kNone;
        std::vector<uint32_t> at;
        if (!needle.empty()) {
            for (size_t i = m_text.find(needle); i != std::string::npos; i = m_text.find(needle, i + 1))
                at.push_back(static_cast<uint32_t>(i));
        }
        found = m_occurrences.emplace(needle, std::move(at)).first;
    }
    return found->second;
}
