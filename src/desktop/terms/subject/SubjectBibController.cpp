#include "desktop/terms/subject/SubjectBibController.h"

#include "bibstyle/StyleFile.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/TypedPreferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/CGlobalStyleSettings.h"
#include "services/IRefTypeService.h"
#include "services/ITermLists.h"
#include "services/ITransformService.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <unordered_map>

using Settings = SubjectBibController::Settings;

namespace {

// The stored settings: each is read and written under its key, with the default of a new Settings.
template <class T>
struct Stored {
    const char* key;
    T Settings::* member;
};

constexpr SubjectBibController::StoredFlag kFlags[] = {
    {"SBC_authorsSeparate", &Settings::authorsSeparate},
    {"SBC_othersSeparate", &Settings::othersSeparate},
    {"SBC_useSelectedOnly", &Settings::useSelectedOnly},
    {"SBC_ListAscending", &Settings::listAscending},
    {"SBC_TermsOnly", &Settings::termsOnly},
    {"SBC_RepeatingTerms", &Settings::repeatingTerms},
    {"SBC_RecycleNumbering", &Settings::recycleNumbering},
    {"SBC_TermCounts", &Settings::termCounts},
    {"SBC_ListOfRecords", &Settings::listOfRecords},
    {"SBC_RecsSameLine", &Settings::recsSameLine},
    {"SBC_TermsAscending", &Settings::termsAscending},
    {"SBC_TermsNumeric", &Settings::termsNumeric},
    {"SBC_TermsBold", &Settings::termsBold},
    {"SBC_TermsItalic", &Settings::termsItalic},
    {"SBC_TermsUnderline", &Settings::termsUnderline},
    {"SBC_TermsUpperCase", &Settings::termsUpperCase},
    {"SBC_TermCounsBold", &Settings::countsBold},
    {"SBC_TermCountsItalic", &Settings::countsItalic},
    {"SBC_TermCountsUnderline", &Settings::countsUnderline},
    {"SBC_RecIDsBold", &Settings::recIDsBold},
    {"SBC_RecIDsItalic", &Settings::recIDsItalic},
    {"SBC_RecIDsUnderline", &Settings::recIDsUnderline},
    {"SBC_UseNumbers", &Settings::useNumbers},
    {"SBC_EditedWorksAfterOriginal", &Settings::editedWorksAfterOriginal},
    {"SBC_NumberPages", &Settings::numberPages},
    {"SBC_FirstPageSpecial", &Settings::firstPageSpecial},
    {"SBC_OSModified", &Settings::outputStyleModified},
};

constexpr Stored<int> kNumbers[] = {
    {"SBC_ListOrder", &Settings::listOrder},
    {"SBC_StartingNumber", &Settings::startingNumber},
    {"SBC_currentTab", &Settings::currentTab},
    {"SBC_BiblioOrder", &Settings::biblioOrder},
    {"SBC_PageNumberLocation", &Settings::pageNumberLocation},
    {"SBC_PageNumberAlignment", &Settings::pageNumberAlignment},
    {"SBC_FirstPageNumber", &Settings::firstPageNumber},
    {"SBC_HangingIndent", &Settings::hangingIndent},
    {"SBC_LeftMargin", &Settings::leftMargin},
    {"SBC_RightMargin", &Settings::rightMargin},
    {"SBC_TopMargin", &Settings::topMargin},
    {"SBC_BottomMargin", &Settings::bottomMargin},
};

constexpr Stored<std::wstring> kTexts[] = {
    {"SBC_Title", &Settings::title},
    {"SBC_TermsPrefix", &Settings::termsPrefix},
    {"SBC_TermsSuffix", &Settings::termsSuffix},
    {"SBC_OrderFields", &Settings::orderFields},
    {"SBC_FontName", &Settings::fontName},
    {"SBC_FontSize", &Settings::fontSize},
};

constexpr const char* kOutputStyleKey = "SBC_OutputStyle";

std::wstring typeName(const std::string& number)
{
    const auto service = GetRefTypeService();
    const auto* type =
        service ? service->GetReferenceType(static_cast<RefType>(std::atoi(number.c_str()))) : nullptr;
    return type ? Common::UTF8ToWide(type->name.substr(type->name.starts_with('.')))
                : Common::UTF8ToWide(number);
}

} // namespace

std::span<const SubjectBibController::StoredFlag> SubjectBibController::storedFlags()
{
    return kFlags;
}

SubjectBibController::SubjectBibController()
{
    SetOutputStyle(currentStyleName(), true);
}

std::wstring SubjectBibController::currentStyleName()
{
    const std::wstring& name = CGlobalStyleSettings::GetInstance().GetOutputStyle();
    return name.empty() ? CGlobalStyleSettings::kFallbackStyle : name;
}

void SubjectBibController::GatherTerms()
{
    // Found by their keys' hashes and put in the keys' order once: a tree of two million terms, as a million
    // references' keywords have, took as long again to look each up in.
    std::unordered_map<std::wstring, termCriteria> found;
    const int count = m_records ? m_records->GetCount() : 0;
    QMProgressWindowController progress(qLocalString("Gathering the terms of the references..."), 0, count);
    progress.beginProgress();
    CBasePtr<Quillmark::ITermLists> lists;
    const auto transform = GetTransformService();
    FailOnError(transform ? Status::Ok : Status::NotImplemented);
    std::vector<std::vector<std::string>> pieces;
    for (int i = 0; i < count; ++i) {
        const RecordId id = m_records->GetRecordID(i);
        CBasePtr<OVServices::IDatabase> database;
        if (!lists && m_records->GetDatabase(id, database) == Status::Ok)
            lists = GetTermLists(database.get());
        if (!lists)
            break;
        FailOnError(lists->GetFieldTerms(id, chosenFields, settings.authorsSeparate, settings.othersSeparate,
                                         pieces));
        for (std::size_t f = 0; f < chosenFields.size(); ++f) {
            for (const std::string& piece : pieces[f]) {
                termCriteria term{.field = chosenFields[f]};
                term.displayText =
                    chosenFields[f] == Field::ReferenceType ? typeName(piece) : Common::UTF8ToWide(piece);
                term.sortKey = term.displayText;
                term.Normalize();
                if (term.displayText.empty())
                    continue;
                termCriteria::RemoveInternalLineBreaks(term.displayText);
                term.SetUpAuthor(*transform);
                const std::wstring key = term.sortKey;
                termCriteria& kept = found.try_emplace(key, std::move(term)).first->second;
                // A record's terms come together, so a second of one record's is always the last.
                if (kept.records.empty() || kept.records.back() != id)
                    kept.records.push_back(id);
            }
        }
        if (!progress.incrementProgress())
            break;
    }
    progress.endProgress();
    m_terms.clear();
    m_terms.reserve(found.size());
    for (auto& [key, term] : found)
        m_terms.push_back(std::move(term));
    found = {};
    std::ranges::sort(m_terms, {}, &termCriteria::sortKey);
    for (std::size_t rank = 0; rank < m_terms.size(); ++rank)
        m_terms[rank].keyRank = static_cast<int>(rank);
    m_termSortColumn = 0;
    m_termSortAscending = true;
}

void SubjectBibController::SelectTerms(const std::vector<int>& positions)
{
    for (termCriteria& term : m_terms)
        term.selected = false;
    for (const int position : positions) {
        if (position >= 0 && position < std::ssize(m_terms))
            m_terms[position].selected = true;
    }
}

void SubjectBibController::ToggleSortTerms(int column)
{
    const bool ascending = !(column == m_termSortColumn && m_termSortAscending);
    m_termSortColumn = column;
    m_termSortAscending = ascending;
    // Terms with as many references come in the order of their keys.
    const bool ranked =
        std::ranges::all_of(m_terms, [](const termCriteria& term) { return term.keyRank >= 0; });
    std::ranges::sort(m_terms, [column, ascending, ranked](const termCriteria& a, const termCriteria& b) {
        if (column != 0 && a.recordCount() != b.recordCount())
            return ascending == (a.recordCount() < b.recordCount());
        return ascending == (ranked ? a.keyRank < b.keyRank : a.sortKey < b.sortKey);
    });
}

void SubjectBibController::Load()
{
    const Settings defaults;
    for (const auto& [key, member] : kFlags)
        settings.*member = Common::CPrefBool(key, defaults.*member).value();
    for (const auto& [key, member] : kNumbers)
        settings.*member = Common::CPrefInt(key, defaults.*member).value();
    for (const auto& [key, member] : kTexts)
        settings.*member = Common::CPrefString(key, (defaults.*member).c_str()).value();
    const std::wstring current = currentStyleName();
    m_outputStyleName.clear();
    SetOutputStyle(Common::CPrefString(kOutputStyleKey, current.c_str()).value(), true);
}

void SubjectBibController::Save() const
{
    // With the defaults of Load, since a setting at its default is not stored.
    const Settings defaults;
    for (const auto& [key, member] : kFlags)
        Common::CPrefBool(key, defaults.*member) = settings.*member;
    for (const auto& [key, member] : kNumbers)
        Common::CPrefInt(key, defaults.*member) = settings.*member;
    for (const auto& [key, member] : kTexts)
        Common::CPrefString(key, (defaults.*member).c_str()) = settings.*member;
    Common::CPrefString{kOutputStyleKey} = m_outputStyleName;
}

void SubjectBibController::ResetDefaults()
{
    Settings defaults;
    defaults.authorsSeparate = settings.authorsSeparate;
    defaults.othersSeparate = settings.othersSeparate;
    defaults.useSelectedOnly = settings.useSelectedOnly;
    defaults.currentTab = settings.currentTab;
    settings = defaults;
    m_outputStyleName.clear();
    SetOutputStyle(currentStyleName(), true);
}

bool SubjectBibController::AllDefaultSettings() const
{
    Settings compared = settings;
    const Settings defaults;
    compared.authorsSeparate = defaults.authorsSeparate;
    compared.othersSeparate = defaults.othersSeparate;
    compared.useSelectedOnly = defaults.useSelectedOnly;
    compared.currentTab = defaults.currentTab;
    return compared == defaults && m_outputStyleName == currentStyleName();
}

bool SubjectBibController::SetOutputStyle(const std::wstring& name, bool keepLayout)
{
    Orvane::BibStyleRec loaded;
    if (!Orvane::StyleUtils::GetStyleWithName(name, loaded))
        return false;
    if (keepLayout && !m_outputStyleName.empty()) {
        Orvane::BibFmtRec& format = loaded.bibliography;
        const Orvane::BibFmtRec& held = m_style.bibliography;
        format.layout = held.layout;
        format.prefixGroups = held.prefixGroups;
        format.suffixGroups = held.suffixGroups;
        format.sortEdited = held.sortEdited;
        format.sort = held.sort;
    }
    m_outputStyleName = name;
    m_style = std::move(loaded);
    return true;
}

std::wstring SubjectBibController::ParseFormatSymbolics(std::wstring text)
{
    for (const auto& [symbol, replacement] :
         {std::pair{L"^p", L"\r"}, {L"^l", L"\r"}, {L"^P", L"\r"}, {L"^L", L"\r"}, {L"^t", L"\t"}}) {
        for (std::size_t at; (at = text.find(symbol)) != std::wstring::npos;)
            text.replace(at, 2, replacement);
    }
    return text;
}

PrintStream::PageLayout SubjectBibController::GetPageLayout() const
{
    PrintStream::PageLayout layout;
    layout.topMargin = settings.topMargin;
    layout.leftMargin = settings.leftMargin;
    layout.bottomMargin = settings.bottomMargin;
    layout.rightMargin = settings.rightMargin;
    layout.titlePage = settings.firstPageSpecial;
    layout.defaultFont = {.size = static_cast<std::uint16_t>(
                              std::clamp(std::wcstol(settings.fontSize.c_str(), nullptr, 10), 0L, 999L)),
                          .font = FontName(settings.fontName)};
    return layout;
}
