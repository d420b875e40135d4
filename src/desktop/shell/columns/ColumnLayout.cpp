#include "desktop/shell/columns/ColumnLayout.h"

#include "desktop/shell/messages/ApplicationMessages.h"
#include "foundation/strings/LocalString.h"
#include "platform/settings/PreferenceDomain.h"
#include "services/LocalNumbering.h"
#include "widgets/prefs/AppearancePreferences.h"

#include <QDate>
#include <QFontMetricsF>
#include <QLocale>

#include <cmath>

namespace {

constexpr const char* kFieldsKey = "displayFields.v16";
constexpr const char* kHeadingsKey = "displayHeadings.v16";
constexpr const char* kWidthsKey = "displaySize.v16";

constexpr std::pair<Field, const char*> kDefaultColumns[] = {
    {Field::ReadStatus, ""},
    {Field::FileAttachments, ""},
    {Field::Author, "Author"},
    {Field::Year, "Year"},
    {Field::Title, "Title"},
    {Field::Rating, "Rating"},
    {Field::SecondaryTitle, "Journal"},
    {Field::LastUpdated, "Last Updated"},
    {Field::ReferenceType, "Ref Type"},
};

// Earlier versions had no read-status and rating columns; theirs go into the other slots.
constexpr int kSlotsForOldColumns[] = {1, 2, 3, 4, 6, 7, 8, 9};

// A default width is that of so many letters M, by the field's local number.
const struct {
    int letters;
    std::vector<int> fields;
} kDefaultWidths[] = {
    {4, {40, 60}},
    {5, {3}},
    {6, {MapField::kRecordNumber}},
    {7, {7, 19}},
    {9, {8, 16, 24}},
    {10, {5, 30, 31, 37, 38, 43, 48, 49, 50, 51, 52, 57, 61, 66}},
    {12, {1, 14, 17}},
    {15, {9, 11, 41, 47}},
    {18, {2, 10, 12, 13, 22, 45}},
    {22, {15, 20}},
    {25, {25, 26, 27, 28}},
    {30, {32, 46}},
    {33, {23, 39}},
    {42, {4, 6, 18, 21, 29}},
};
constexpr int kUnmeasuredLetters = 6;

struct StoredArrays {
    QVariantList fields, headings, widths;

    ColumnLayout::Slot slot(int index) const
    {
        const int field = fields[index].toInt();
        return {field > 0 ? Field{field} : Field::EmptySlot, headings[index].toString(),
                std::max(0, static_cast<int>(widths.value(index).toDouble()))};
    }
};

StoredArrays readArrays(const char* fieldsKey, const char* headingsKey, const char* widthsKey)
{
    PreferenceDomain& preferences = PreferenceDomain::application();
    return {preferences.array(fieldsKey), preferences.array(headingsKey), preferences.array(widthsKey)};
}

QVariantList widthsOf(const ColumnLayout& layout)
{
    QVariantList widths;
    for (const ColumnLayout::Slot& slot : layout.columns)
        widths << slot.width;
    return widths;
}

// A date has no letters to count: the widest of a year's, in the bold of an unread row, with room for the
// cell's margins.
int dateWidth()
{
    QFont bold = libraryListFont();
    bold.setBold(true);
    const QFontMetricsF metrics(bold);
    qreal widest = 0;
    for (int month = 1; month <= 12; ++month) {
        widest = std::max(widest, metrics.horizontalAdvance(
                                      QLocale().toString(QDate(2000, month, 28), QLocale::ShortFormat)));
    }
    return static_cast<int>(std::ceil(widest + metrics.horizontalAdvance('M')));
}

} // namespace

ColumnLayout ColumnLayout::defaults()
{
    ColumnLayout layout;
    std::ranges::transform(kDefaultColumns, layout.columns.begin(), [](const auto& column) {
        return Slot{column.first, qLocalString(column.second)};
    });
    return layout;
}

ColumnLayout ColumnLayout::stored()
{
    ColumnLayout layout = defaults();
    const StoredArrays current = readArrays(kFieldsKey, kHeadingsKey, kWidthsKey);
    if (current.fields.size() == kSlots && current.headings.size() == kSlots) {
        for (int slot = 0; slot < kSlots; ++slot)
            layout.columns[slot] = current.slot(slot);
        return layout.columnCount() > 0 ? layout : defaults();
    }

    const StoredArrays old = readArrays("displayFields", "displayHeadings", "displaySize");
    const auto count = old.fields.size();
    if (current.fields.isEmpty() && current.headings.isEmpty() && (count == 5 || count == 8) &&
        old.headings.size() == count) {
        for (int index = 0; index < count; ++index)
            layout.columns[kSlotsForOldColumns[index]] = old.slot(index);
    }
    return layout;
}

void ColumnLayout::storeWidths() const
{
    // With the fields, since widths mean nothing beside a layout that was never stored.
    QVariantList fields, headings;
    for (const Slot& slot : columns) {
        fields << static_cast<int>(slot.field);
        headings << slot.heading;
    }
    PreferenceDomain::application().setValues(
        {{kFieldsKey, fields}, {kHeadingsKey, headings}, {kWidthsKey, widthsOf(*this)}});
}

void ColumnLayout::store() const
{
    storeWidths();
    Controller::MessageBus::application().Send(
        PreferencesChanged{.panels = {PreferencePanel::DisplayFields}});
}

bool ColumnLayout::hasHeading(Field field)
{
    return field != Field::EmptySlot && field != Field::Figure && field != Field::FileAttachments &&
           field != Field::ReadStatus;
}

int ColumnLayout::GetColumnWidthDefaults(Field field)
{
    const QFontMetricsF metrics(libraryListFont());
    if (field == Field::AddedToLibrary || field == Field::LastUpdated)
        return dateWidth();
    for (const auto& [letters, fields] : kDefaultWidths) {
        if (std::ranges::count(fields, MapField::GlobaltoQM(field)) > 0)
            return static_cast<int>(metrics.horizontalAdvance(QString(letters, 'M')));
    }
    return static_cast<int>(metrics.horizontalAdvance(QString(kUnmeasuredLetters, 'M')));
}

int ColumnLayout::slotOf(Field field) const
{
    const auto found = std::ranges::find(columns, field, &Slot::field);
    return found == columns.end() ? -1 : static_cast<int>(found - columns.begin());
}

int ColumnLayout::columnCount() const
{
    return kSlots - static_cast<int>(std::ranges::count(columns, Field::EmptySlot, &Slot::field));
}

void ColumnLayout::toggle(Field field, const QString& name, int beforeSlot)
{
    std::vector<Slot> changed(columns.begin(), columns.end());
    if (std::erase_if(changed, [&](const Slot& slot) { return slot.field == field; }) == 0) {
        changed.insert(beforeSlot < 0 ? changed.end() : changed.begin() + beforeSlot,
                       {field, hasHeading(field) ? name : QString()});
    }
    std::erase_if(changed, [](const Slot& slot) { return slot.field == Field::EmptySlot; });
    changed.resize(kSlots);
    std::ranges::copy(changed, columns.begin());
}

void ColumnLayout::move(int from, int to)
{
    const auto first = columns.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}
