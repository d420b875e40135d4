#include "desktop/search/CGlobalSearchSettings.h"

#include "desktop/search/SavedSearch.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"
#include "gateway/FieldNames.h"

#include <algorithm>

namespace {

constexpr struct {
    SearchOp id;
    const wchar_t* title;
    bool forRatings;
} kComparisons[] = {
    {SearchOp::Contains, L"Contains", false},
    {SearchOp::Is, L"Is", true},
    {SearchOp::Less, L"Is less than", true},
    {SearchOp::LessOrEqual, L"Is less than or equal to", true},
    {SearchOp::Greater, L"Is greater than", true},
    {SearchOp::GreaterOrEqual, L"Is greater than or equal to", true},
    {SearchOp::FieldBeginsWith, L"Field begins with", false},
    {SearchOp::FieldEndsWith, L"Field ends with", false},
    {SearchOp::WordBeginsWith, L"Word begins with", false},
};

void setBuiltInRows(std::vector<SearchTerm>& terms)
{
    const SearchTerm rows[] = {
        {SearchOp::Omit, Field::Author, L"Author", SearchOp::Contains, {}},
        {SearchOp::And, Field::Year, L"Year", SearchOp::Contains, {}},
        {SearchOp::And, Field::Title, L"Title", SearchOp::Contains, {}},
    };
    terms.resize(std::max(terms.size(), std::size(rows)));
    std::ranges::copy(rows, terms.begin());
}

FilePanelAnswer askForFile(FilePanel::Kind kind, std::string_view title, QWidget* parent)
{
    const CPath folder = ApplicationSupportFolder() / "Searches";
    CDir::create(folder);
    // A purpose of their own, so that the panels of libraries and others don't open among the searches.
    return PresentFilePanel({.kind = kind,
                             .title = wLocalString(title),
                             .purpose = "Searches",
                             .folder = folder,
                             .types = {{wLocalString("Saved searches"), {L"qmq"}}},
                             .parent = parent});
}

void save(const SearchSpec& spec, const CPath& file, QWidget* parent)
{
    if (!WriteSavedSearch(file, spec))
        PresentError(wLocalString("IDS_SEARCH_SAVE_ERROR", file.wide()), parent);
}

} // namespace

SearchChoices<Field> CGlobalSearchSettings::GetFieldLists()
{
    SearchChoices<Field> fields;
    for (const auto& [field, label] : GetFieldList("Find"))
        fields.push_back({field, Common::UTF8ToWide(label)});
    return fields;
}

SearchChoices<SearchOp> CGlobalSearchSettings::GetSearchOperations(Field field)
{
    SearchChoices<SearchOp> comparisons;
    for (const auto& [id, title, forRatings] : kComparisons) {
        if (forRatings || field != Field::Rating)
            comparisons.push_back({id, title});
    }
    return comparisons;
}

SearchChoices<SearchOp> CGlobalSearchSettings::GetBooleanOperations()
{
    return {{SearchOp::And, wLocalString("IDS_DISPLAYABLE_BOOLEAN_AND")},
            {SearchOp::Or, wLocalString("IDS_DISPLAYABLE_BOOLEAN_OR")},
            {SearchOp::Not, wLocalString("IDS_DISPLAYABLE_BOOLEAN_NOT")}};
}

CGlobalSearchSettings::RowType CGlobalSearchSettings::GetRowType(Field field)
{
    switch (field) {
    case Field::AddedToLibrary:
    case Field::LastUpdated: return RowType::Date;
    case Field::Rating: return RowType::Rating;
    default: return RowType::Text;
    }
}

bool CGlobalSearchSettings::ValidateSearchSpec(const SearchSpec& spec)
{
    return std::ranges::any_of(spec.terms, &SearchTerm::usable);
}

void CGlobalSearchSettings::LoadDefaults(SearchSpec& spec)
{
    if (!ReadSavedSearch(DefaultSearchFile(), spec) || spec.terms.empty())
        setBuiltInRows(spec.terms);
    for (SearchTerm& term : spec.terms)
        term.value.clear();
}

void CGlobalSearchSettings::SaveDefaults(const SearchSpec& spec, QWidget* parent)
{
    save(spec, DefaultSearchFile(), parent);
}

void CGlobalSearchSettings::SaveSearchCriteria(const SearchSpec& spec, QWidget* parent)
{
    if (const auto chosen = askForFile(FilePanel::Kind::Save, "Save Search As", parent))
        save(spec, chosen.path(), parent);
}

bool CGlobalSearchSettings::LoadSearchCriteria(SearchSpec& spec, QWidget* parent)
{
    const auto chosen = askForFile(FilePanel::Kind::Open, "Open Search", parent);
    if (!chosen)
        return false;
    if (ReadSavedSearch(chosen.path(), spec))
        return true;
    PresentError(wLocalString("IDS_SEARCH_OPEN_ERROR", chosen.path().copy_unicode_item(CPath::item_name)),
                 parent);
    return false;
}

CPath CGlobalSearchSettings::DefaultSearchFile()
{
    return ApplicationSupportFolder() / "qmsrchde";
}
