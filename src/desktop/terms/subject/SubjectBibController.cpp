#include "desktop/terms/subject/SubjectBibController.h"

#include "bibstyle/StyleFile.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/TypedPreferences.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "gateway/CGlobalStyleSettings.h"
#include "services/IRefTypeService.h"
#include "services/ITermLists.h"
#include "services/ITransformService.h"
#include "widgets/progress/ProgressCallback.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <new>
#include <string_view>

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

std::string typeName(const std::string& number)
{
    const auto service = GetRefTypeService();
    const auto* type =
        service ? service->GetReferenceType(static_cast<RefType>(std::atoi(number.c_str()))) : nullptr;
    return type ? type->name.substr(type->name.starts_with('.')) : number;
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
    // Each term is found by its key's hash in a table of places among the terms, which allocates nothing of
    // its own for a term: two million terms, as a million references' keywords have, each with a node and a
    // copy of its key that went once they were gathered, left the memory full of holes that made every later
    // allocation slower, as in formatting them.
    // In the order met, in blocks that never move: a vector's growth moved every term gathered so far, which
    // took the window 70, 130 and 250 ms at a quarter, a half and a million of the keywords of a million
    // references.
    constexpr std::size_t kBlock = std::size_t{1} << 15;
    std::vector<std::unique_ptr<termCriteria[]>> blocks;
    std::size_t termCount = 0;
    const auto termAt = [&](std::size_t at) -> termCriteria& { return blocks[at / kBlock][at % kBlock]; };
    // Of a term: the upper half of its hash, and its place from 1. Given zeroed by the system, page by page
    // as the places are filled, which serves the window meanwhile, where zeroing them at once didn't.
    const auto zeroedPlaces = [](std::size_t count) {
        auto* zeroed = static_cast<std::uint64_t*>(std::calloc(count, sizeof(std::uint64_t)));
        if (!zeroed)
            throw std::bad_alloc();
        return std::unique_ptr<std::uint64_t[], decltype(&std::free)>(zeroed, &std::free);
    };
    std::size_t placeCount = 1024;
    auto places = zeroedPlaces(placeCount);
    const auto placeOf = [&](std::string_view key, std::uint32_t hash) -> std::uint64_t& {
        const std::size_t mask = placeCount - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            std::uint64_t& place = places[at];
            if (place == 0 || (place >> 32 == hash && termAt((place & 0xFFFFFFFF) - 1).sortKey == key))
                return place;
        }
    };
    const auto hashOf = [](std::string_view key) {
        const std::size_t hash = std::hash<std::string_view>{}(key);
        return static_cast<std::uint32_t>(hash ^ hash >> 32);
    };
    constexpr std::size_t kTermsBetweenServing = 1'024;
    const int count = m_records ? m_records->GetCount() : 0;
    QMProgressWindowController progress(qLocalString("Gathering the terms of the references..."), 0, count);
    progress.beginProgress();
    const auto transform = GetTransformService();
    FailOnError(transform ? Status::Ok : Status::NotImplemented);
    // The lists of the first reference's library say how its fields split.
    CBasePtr<OVServices::IDatabase> database;
    const auto lists = count > 0 && m_records->GetDatabase(m_records->GetRecordID(0), database) == Status::Ok
                           ? GetTermLists(database.get())
                           : nullptr;
    const auto take = [&](std::size_t record, Quillmark::ITermLists::FieldTerms& pieces) {
        const RecordId id = m_records->GetRecordID(static_cast<int>(record));
        for (std::size_t f = 0; f < chosenFields.size(); ++f) {
            for (const std::string& piece : pieces[f]) {
                termCriteria term{.field = chosenFields[f]};
                term.displayText = chosenFields[f] == Field::ReferenceType ? typeName(piece) : piece;
                term.Normalize();
                if (term.displayText.empty())
                    continue;
                term.SetUpAuthor(*transform);
                const std::uint32_t hash = hashOf(term.sortKey);
                std::uint64_t& place = placeOf(term.sortKey, hash);
                std::size_t at = (place & 0xFFFFFFFF) - 1;
                if (place == 0) {
                    if (termCount % kBlock == 0)
                        blocks.push_back(std::make_unique<termCriteria[]>(kBlock));
                    at = termCount++;
                    termAt(at) = std::move(term);
                    place = std::uint64_t{hash} << 32 | termCount;
                    // At most half full, so that a search ends soon. The window is served meanwhile: placing
                    // a quarter of a million terms again took 19 ms at a load of 6, and the first 16,384 of
                    // two million, which touch nearly every page of the new table, 49 ms at a load of 29.
                    if (2 * termCount > placeCount) {
                        places.reset();
                        placeCount *= 2;
                        places = zeroedPlaces(placeCount);
                        for (std::size_t each = 0; each < termCount; ++each) {
                            const std::string& key = termAt(each).sortKey;
                            const std::uint32_t itsHash = hashOf(key);
                            placeOf(key, itsHash) = std::uint64_t{itsHash} << 32 | (each + 1);
                            if (each % kTermsBetweenServing == kTermsBetweenServing - 1)
                                (void)progress.checkProgress();
                        }
                    }
                }
                termCriteria& kept = termAt(at);
                // A record's terms come together, so a second of one record's is always the last.
                if (kept.records.empty() || kept.records.back() != id)
                    kept.records.push_back(id);
            }
        }
        return progress.incrementProgress();
    };
    if (lists)
        FailOnError(lists->GetFieldTerms(*m_records, chosenFields, settings.authorsSeparate,
                                         settings.othersSeparate,
                                         Quillmark::CreateStepProgress(progress).get(), take));
    places.reset();
    // In the order of their keys, compared where they lie rather than moved about: each term moves once. A
    // third of a million terms took 200 ms, so they are sorted off the window's thread while it is served, in
    // parts on threads of their own, which are then merged as the terms move. Their vectors are made here, so
    // that what is kept lies where it would have. A cancel then has nothing left to stop: the terms read so
    // far are kept, sorted.
    using Key = std::pair<std::string_view, std::size_t>;
    std::vector<Key> keys;
    keys.reserve(termCount);
    std::vector<termCriteria> sorted;
    sorted.reserve(termCount);
    auto sorting = std::async(std::launch::async, [&] {
        for (std::size_t at = 0; at < termCount; ++at)
            keys.emplace_back(termAt(at).sortKey, at);
        constexpr std::size_t kParts = 4;
        std::array<std::span<Key>, kParts> parts;
        for (std::size_t part = 0; part < kParts; ++part)
            parts[part] = std::span(keys).subspan(
                keys.size() * part / kParts, keys.size() * (part + 1) / kParts - keys.size() * part / kParts);
        {
            std::array<std::future<void>, kParts - 1> others;
            for (std::size_t part = 1; part < kParts; ++part)
                others[part - 1] = std::async(
                    std::launch::async, [&part = parts[part]] { std::ranges::sort(part, {}, &Key::first); });
            std::ranges::sort(parts[0], {}, &Key::first);
            for (std::future<void>& other : others)
                other.get();
        }
        // Keys are told apart: no two are equal.
        while (sorted.size() < termCount) {
            std::span<Key>* least = nullptr;
            for (std::span<Key>& part : parts) {
                if (!part.empty() && (!least || part.front().first < least->front().first))
                    least = &part;
            }
            sorted.push_back(std::move(termAt(least->front().second)));
            sorted.back().keyRank = static_cast<int>(sorted.size() - 1);
            *least = least->subspan(1);
        }
        // What the terms left behind is let go of here too, off the window's thread.
        blocks.clear();
    });
    while (sorting.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        (void)progress.checkProgress();
    progress.endProgress();
    sorting.get();
    m_terms = std::move(sorted);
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
    // Terms with as many references come in the order of their keys. Their places are found first and each
    // term then moved once, rather than the terms moved about as they are compared.
    std::vector<const termCriteria*> order;
    order.reserve(m_terms.size());
    for (const termCriteria& term : m_terms)
        order.push_back(&term);
    termCriteria::Sort(order, column != 0, ascending);
    std::vector<termCriteria> sorted;
    sorted.reserve(m_terms.size());
    for (const termCriteria* term : order)
        sorted.push_back(std::move(m_terms[term - m_terms.data()]));
    m_terms = std::move(sorted);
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
