/*
 * Translates between the sort record stored in a style and a row in a list of choices. RowOf finds
 * the row for a record, SetRow writes a row back, and both read the same constant tables, where an
 * order's position is its row number. Records hold local field numbers and a SortSpec holds global
 * fields, so the user's own order is converted key by key.
 */
#include "desktop/styleeditor/pages/StyleSortOrders.h"

#include "gateway/FieldNames.h"
#include "services/LocalNumbering.h"

#include <QStringList>

namespace StyleSortOrders {

namespace {

// These two are global field values used as they are, the form that localOf falls back to when a
// field has no local number.
constexpr int kFirstAuthor = static_cast<int>(Field::FirstAuthor);
constexpr int kNumberOfAuthors = static_cast<int>(Field::NumberOfAuthors);
constexpr int kAuthor = Orvane::LocalField::Author;
constexpr int kYear = Orvane::LocalField::Year;
constexpr int kTitle = Orvane::LocalField::Title;

struct FixedOrder {
    const char* title;
    Orvane::SortOrder order;
    std::vector<int> keys; // Local numbers, ascending.
};

// Each table needs exactly kCustomRow entries, because RowTitles puts the user's own order right
// after them and SetRow indexes them by row. RowOf also counts on appearance at 0 and, for
// citations, the bibliography's order at 4.
const std::vector<FixedOrder>& fixedOrders(Part part)
{
    using O = Orvane::SortOrder;
    static const std::vector<FixedOrder> citation = {
        {"Order of appearance", O::ByAppearance, {}},
        {"Author + Title", O::ByKeys, {kAuthor, kTitle}},
        {"Author + Year + Title", O::ByKeys, {kAuthor, kYear, kTitle}},
        {"Year + Author", O::ByKeys, {kYear, kAuthor}},
        {"As in the bibliography", O::AsBibliography, {}},
    };
    static const std::vector<FixedOrder> bibliography = {
        {"Order of appearance", O::ByAppearance, {}},
        {"Author + Title", O::ByKeys, {kAuthor, kTitle}},
        {"Author + Year + Title", O::ByKeys, {kAuthor, kYear, kTitle}},
        {"First author + Year + Author", O::ByKeys, {kFirstAuthor, kYear, kAuthor}},
        {"First author + Number of authors + Year", O::ByKeys, {kFirstAuthor, kNumberOfAuthors, kYear}},
    };
    return part == Part::Citation ? citation : bibliography;
}

Field globalOf(int local)
{
    const Field field = MapField::QMtoGlobal(local);
    return field == Field::None ? static_cast<Field>(local) : field;
}

int localOf(Field field)
{
    const int local = MapField::GlobaltoQM(field);
    return local == 0 ? static_cast<int>(field) : local;
}

} // namespace

std::vector<const char*> RowTitles(Part part)
{
    std::vector<const char*> titles;
    for (const FixedOrder& order : fixedOrders(part))
        titles.push_back(order.title);
    titles.push_back("Fields of my own:");
    return titles;
}

int RowOf(const Orvane::StyleSortRec& sort, Part part, SortSpec& own)
{
    const std::vector<Orvane::SortByRec>& keys = sort.fields.sortBy;
    // A locale or a descending key makes an order the user's own: in a citation, year and author
    // both ascending give row 3, but with year descending row 5.
    const auto plain = [&](const std::vector<int>& wanted) {
        return sort.fields.text.empty() && keys.size() == wanted.size() &&
               std::ranges::equal(keys, wanted, [](const Orvane::SortByRec& key, int field) {
                   return key.fieldId == field && key.direction == 0;
               });
    };
    const auto& orders = fixedOrders(part);
    // Keys of the order that was shown before don't stay.
    own = SortSpec();
    if (part == Part::Citation && sort.sortOrder == Orvane::SortOrder::AsBibliography)
        return 4;
    // Keys left over from another order don't count here, and an order by keys that has none reads
    // as order of appearance.
    if (sort.sortOrder == Orvane::SortOrder::ByAppearance || keys.empty())
        return 0;
    if (sort.sortOrder == Orvane::SortOrder::ByKeys) {
        for (int fixed = 1; fixed < static_cast<int>(orders.size()); ++fixed) {
            if (orders[fixed].order == Orvane::SortOrder::ByKeys && plain(orders[fixed].keys))
                return fixed;
        }
    }
    own.setLocale(sort.fields.text);
    for (const Orvane::SortByRec& key : keys)
        own.AppendField(globalOf(key.fieldId), key.direction == 0);
    return kCustomRow;
}

void SetRow(Orvane::StyleSortRec& sort, int row, Part part, const SortSpec& own)
{
    const auto& orders = fixedOrders(part);
    if (row >= 0 && row < kCustomRow) {
        const FixedOrder& fixed = orders[row];
        sort.sortOrder = fixed.order;
        sort.fields.text.clear();
        // The other fixed orders leave the old keys in the record, since RowOf settles those rows
        // before it compares keys.
        if (fixed.order == Orvane::SortOrder::ByKeys) {
            sort.fields.sortBy.clear();
            for (const int key : fixed.keys)
                sort.fields.sortBy.push_back({key, 0});
        }
        return;
    }
    sort.sortOrder = Orvane::SortOrder::ByKeys;
    sort.fields.text = own.locale();
    sort.fields.sortBy.clear();
    // RowOf takes a direction other than 0 as descending, and it is written back as 1.
    for (const SortSpec::SortItem& key : own.keys())
        sort.fields.sortBy.push_back({localOf(key.field), key.ascending ? 0 : 1});
}

// Directions and locale don't show in the text, and an order without fields gives an empty string.
QString KeyNames(const SortSpec& own)
{
    QStringList names;
    for (const SortSpec::SortItem& key : own.keys())
        names.push_back(QString::fromStdWString(GetFieldName(key.field, "Sort")));
    return names.join(" + \n");
}

} // namespace StyleSortOrders
