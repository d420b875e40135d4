/*
 * Builds the address of a citation index page on the links gateway from a list of references.
 * Accession numbers are trimmed, sorted by prefix into index and MEDLINE entries, percent-encoded
 * and put into a localised pattern after the gateway's base address. A link to a record or its
 * related records uses the first reference, while a report gathers identifiers until a length
 * budget is spent. An empty string tells the caller that there is nothing to open.
 */
#include "desktop/web/CitationIndexLinks.h"

#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"

#include <QUrl>

namespace {

constexpr std::size_t kLongestAddress = 2047;
constexpr std::wstring_view kIndexPrefix = L"CXS:";
constexpr std::wstring_view kMedlinePrefix = L"MEDLINE:";
constexpr std::wstring_view kPubmedArticles = L"ncbi.nlm.nih.gov/pubmed/";

// Leading blanks go, and the text ends at the next.
std::wstring Normalized(const CStyledString& field)
{
    constexpr std::wstring_view kBlanks = L" \t\r\n";
    std::wstring_view text = field.text();
    const std::size_t start = text.find_first_not_of(kBlanks);
    if (start == std::wstring_view::npos)
        return {};
    text.remove_prefix(start);
    return std::wstring(text.substr(0, text.find_first_of(kBlanks)));
}

// "CXS:..." for an accession of the index, else empty.
std::wstring IndexEntry(const std::wstring& accession)
{
    // The comparison is exact, case included. CIX:A1 becomes CXS:A1, CXS:A1 stays as it is, and
    // another prefix gives an empty string.
    const std::size_t colon = accession.find(L':');
    if (colon == std::wstring::npos)
        return {};
    const std::wstring prefix = accession.substr(0, colon);
    if (prefix == L"CXS")
        return accession;
    if (prefix == L"CIX" || prefix == L"CIXP")
        return std::wstring(kIndexPrefix) + accession.substr(colon + 1);
    return {};
}

std::wstring Encoded(std::wstring_view text)
{
    // A comma inside an identifier becomes %2C, so it can't be taken for the commas that separate
    // the identifiers of a report.
    return QString(QUrl::toPercentEncoding(
                       QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()))))
        .toStdWString();
}

std::wstring Parameters(const wchar_t* type, const wchar_t* destination, const wchar_t* key,
                        const std::wstring& value)
{
    return Common::Preferences::strLinksGatewayBaseUrl.value() +
           wLocalString("IDS_CXS_URL_PARAMS", type, destination, key, value);
}

} // namespace

std::wstring CitationIndexAddress(CitationIndexLink link, const std::vector<QMRecord>& records)
{
    std::vector<std::wstring> entries;
    const bool report = link == CitationIndexLink::CitationReport;
    for (const QMRecord& record :
         report ? std::span(records) : std::span(records).first(std::min<std::size_t>(1, records.size()))) {
        const std::wstring accession = Normalized(record.GetField(Field::AccessionNumber));
        if (accession.find(L':') != std::wstring::npos) {
            // An accession with a colon but another prefix is dropped, and isn't tried as a PubMed
            // number below.
            if (std::wstring entry = IndexEntry(accession); !entry.empty())
                entries.push_back(std::move(entry));
        } else if (report && !accession.empty() &&
                   (record.GetField(Field::Url).text().find(kPubmedArticles) != std::wstring::npos ||
                    record.GetField(Field::DatabaseProvider).text().find(L"NLM") != std::wstring::npos)) {
            entries.push_back(std::wstring(kMedlinePrefix) + accession);
        }
    }
    if (entries.empty() || !Common::HasLocalString("IDS_CXS_URL_PARAMS"))
        return {};
    if (!report) {
        if (!entries.front().starts_with(kIndexPrefix))
            return {};
        // The entry keeps its prefix here, so CXS:A1 goes out as CXS%3AA1; a report sends just A1.
        return Parameters(link == CitationIndexLink::SourceRecord ? L"record" : L"related", L"CXS", L"KeyID",
                          Encoded(entries.front()));
    }
    std::wstring index, medline;
    std::size_t budget = Common::Preferences::strLinksGatewayBaseUrl.value().size() +
                         wLocalString("IDS_CXS_URL_PARAMS").size() + 30;
    for (const std::wstring& entry : entries) {
        // The references that remain are left out, so the order of the records decides which ones
        // a long report covers.
        if (budget > kLongestAddress)
            break;
        const bool isMedline = entry.starts_with(kMedlinePrefix);
        std::wstring& list = isMedline ? medline : index;
        const std::wstring identifier =
            Encoded(entry.substr(isMedline ? kMedlinePrefix.size() : kIndexPrefix.size()));
        list += (list.empty() ? L"" : L",") + identifier;
        budget += identifier.size() + 1;
    }
    const bool byIndex = !index.empty();
    std::wstring address = Parameters(L"report", L"AL", byIndex ? L"CXS-ids" : L"MEDLINE-ids", index);
    // Without index entries the address was built with an empty value, and the MEDLINE list is
    // appended as that value. This needs the value to stand last in the localised pattern.
    if (!medline.empty())
        address += byIndex ? L"&MEDLINE-ids=" + medline : medline;
    return address;
}
