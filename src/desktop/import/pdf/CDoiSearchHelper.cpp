/*
 * Looks for a reference with one of a PDF's DOIs in two stages. A search of the library narrows it
 * down to candidates, whose DOI and attachment fields are then fetched together. Each candidate's
 * DOI field is parsed by CDoiFieldHelper and compared exactly, and the first that matches and has
 * room for another file wins.
 */
#include "desktop/import/pdf/CDoiSearchHelper.h"

#include "desktop/import/pdf/CDoiFieldHelper.h"
#include "foundation/search/SearchSpec.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/FieldNames.h"
#include "services/IDatabaseExtension.h"
#include "services/IRecordListExtension.h"

CDoiSearchHelper::CDoiSearchHelper(OVServices::IDatabase& library, std::span<const std::string> pdfDois)
    : m_library(library)
{
    for (const std::string& doi : pdfDois) {
        // Other entries are dropped. If none is left, DoFulltextDoiSearch returns null and no
        // reference matches.
        if (doi.starts_with("10."))
            m_dois.push_back(Common::UTF8ToWide(doi));
    }
}

RecordId CDoiSearchHelper::GetMatchingRecord() const
{
    // The order matters: texts[0] and texts[1] below are read by position in this array.
    constexpr Field fields[] = {Field::Doi, Field::FileAttachments};
    const auto candidates = DoFulltextDoiSearch();
    std::vector<OVServices::RecordRow> rows;
    if (!candidates ||
        GetRecordListExtension()->GetRows(candidates->GetRecordIDs(), fields, rows) != Status::Ok)
        return {};
    // The rows are taken to be in the order of the candidates' ids, since the index of a row picks
    // the id to return.
    for (int i = 0; i < std::ssize(rows); ++i) {
        if (RecordMatchesDoi(rows[i].texts[0]) && RecordCanAcceptRelativeAttachment(rows[i].texts[1]))
            return candidates->GetRecordID(i);
    }
    return {};
}

CBasePtr<OVServices::IRecordList> CDoiSearchHelper::DoFulltextDoiSearch() const
{
    SearchSpec search{.matchWholeWords = true};
    for (const std::wstring& doi : m_dois)
        search.terms.emplace_back(SearchOp::And, Field::Doi, GetFieldName(Field::Doi), SearchOp::Contains,
                                  doi);
    CBasePtr<OVServices::IRecordList> found;
    // Tested first, so that a PDF without DOIs doesn't start a search that has no terms.
    if (m_dois.empty() || m_library.Search(search.make_xml_query(), nullptr, nullptr, found) != Status::Ok)
        return nullptr;
    return found;
}

bool CDoiSearchHelper::RecordMatchesDoi(std::string_view doiField) const
{
    // The search asks for fields that contain a DOI, which a longer one may do too, so equality
    // with a whole DOI decides here.
    const CDoiFieldHelper field(Common::UTF8ToWide(doiField));
    return std::ranges::any_of(m_dois, [&](const std::wstring& doi) { return field.IsMatch(doi); });
}

bool CDoiSearchHelper::RecordCanAcceptRelativeAttachment(std::string_view attachmentsField) const
{
    CBasePtr<Quillmark::IPdfCollection> files;
    // A field that already holds as many links as the limit is refused, and so is each one when
    // the collection can't be had.
    return GetDatabaseExtension()->GetPdfCollection(m_library, files) == Status::Ok &&
           std::ssize(files->GetLinks(attachmentsField)) < files->GetLinkLimit();
}
