/*
 * Gathers the statistics of one run in memory and turns them into a single XML text when the run
 * ends. A nonzero start time is what marks a session as open. Record texts are joined as they
 * come, and closing writes them out with the settings and the three texts passed in, then resets
 * the state for another session.
 */
#include "desktop/fulltext/engine/FullTextStats.h"

#include "foundation/xml/CXmlWriter.h"

namespace {

std::string LocalTimeText(std::time_t time)
{
    std::tm local{};
    // The text ends in a line break, and %e pads a one-digit day with a space, as in "Tue Mar  5
    // 09:07:02" before the year.
    localtime_r(&time, &local);
    char text[64] = {};
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &local);
    return text;
}

} // namespace

const char* CFullTextStats::Release()
{
    return QUILLMARK_VERSION_TEXT " (build " QUILLMARK_BUILD_TEXT ")";
}

void CFullTextStats::OpenSession()
{
    // Opening again during a session keeps its start time and the records gathered so far.
    if (IsSessionOpen())
        return;
    m_sessionStart = std::time(nullptr);
    m_records.clear();
}

void CFullTextStats::AppendRecordStats(const std::string& text)
{
    // Text added while no session is open is dropped by the next OpenSession.
    m_records += text;
}

std::string CFullTextStats::CloseSession(const CFFTSessionSettings& settings, const std::string& signatures,
                                         const std::string& families, const std::string& domains)
{
    if (!IsSessionOpen())
        return {};
    // Read once, so that the elapsed time and the end timestamp agree.
    const std::time_t now = std::time(nullptr);
    std::wstring resolver, server;
    settings.GetOpenURLResolver(resolver);
    settings.GetQMWebServer(server);
    const auto flag = [](bool on) { return on ? "true" : "false"; };
    CXmlWriter xml;
    xml.OpenElement("fft-session-stats");
    xml.AddAttribute("app-version", std::string("Linux Quillmark R7 ") + Release());
    xml.AddAttribute("elapsed-time", static_cast<long>(now - m_sessionStart));
    xml.AddAttribute("start-timestamp", LocalTimeText(m_sessionStart));
    xml.AddAttribute("end-timestamp", LocalTimeText(now));
    xml.OpenElement("fft-prefs");
    xml.AddAttribute("cix-links-enabled", flag(settings.IsCIXLinksEnabled()));
    xml.AddAttribute("doi-enabled", flag(settings.IsDOIEnabled()));
    xml.AddAttribute("pubmed-enabled", flag(settings.IsPubMedEnabled()));
    xml.AddAttribute("openurl-enabled", flag(settings.IsOpenURLEnabled()));
    xml.AddAttribute("openurl-resolver", resolver);
    xml.AddAttribute("qmweb-site", server);
    xml.CloseElement();
    for (const auto& [name, content] :
         {std::pair<const char*, const std::string*>{"records-stats", &m_records},
          {"signatures-stats", &signatures},
          {"signature-families-stats", &families},
          {"domain-manager-stats", &domains}}) {
        xml.OpenElement(name);
        xml.AddXML(*content);
    }
    xml.CloseElement();
    // Zero marks the session closed, so a second call returns an empty text.
    m_sessionStart = 0;
    m_records.clear();
    return xml.GetOutput();
}
