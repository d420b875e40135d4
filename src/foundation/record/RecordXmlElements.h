/*
 * Maps the element names of record XML to groups and fields through compile-time tables. One table
 * holds the elements that contain others. The second ties a field to its element, its group and,
 * for lists, the element that holds one line. The reader tries a name as a field first, then as a
 * group, then against the constants at the end, so a new row in the field table is recognized on
 * reading without a change there.
 */
#pragma once

#include "services/FieldID.h"

#include <string_view>

// The elements of record XML, for its writer and its reader.
namespace RecordXml {

// An element that holds others.
enum class Group { Record, Contributors, Titles, Periodical, AltPeriodical, Dates, PubDates, Urls };

struct GroupElement {
    std::string_view name;
    Group group;
    // States where the element belongs: pub-dates goes inside dates. The reader doesn't compare it
    // and accepts a group inside any other group.
    Group parent;
};

// A name here must not also be a field's name, because the reader tries fields first and would
// never reach the group. Group::Record has no row; its element is kRecord.
inline constexpr GroupElement kGroupElements[] = {
    {"contributors", Group::Contributors, Group::Record},
    {"titles", Group::Titles, Group::Record},
    {"periodical", Group::Periodical, Group::Record},
    {"alt-periodical", Group::AltPeriodical, Group::Record},
    {"dates", Group::Dates, Group::Record},
    {"pub-dates", Group::PubDates, Group::Dates},
    {"urls", Group::Urls, Group::Record},
};

struct FieldElement {
    std::string_view name;
    Field field;
    // Record means directly under the record element. On reading, the group is decisive only for
    // the two periodicals, whose element names recur: full-title stands for one field under
    // periodical and for another under alt-periodical.
    Group group = Group::Record;
    std::string_view item = {}; // When set, each line of the field is an element of this name.
};

// The forms of a periodical's name that servers send. No library stores them.
constexpr Field PeriodicalName(Group group, int abbreviation)
{
    // Periodical gives 200 to 203 and the other group 204 to 207, for abbreviation 0 (the full
    // title) to 3: abbr-2 of alt-periodical is 204 + 2 = 206. An abbreviation of 4 would run from
    // the first range into the second.
    return Field{(group == Group::Periodical ? 200 : 204) + abbreviation};
}

// In the order of writing.
inline constexpr FieldElement kFieldElements[] = {
    {"rec-number", Field::RecordNumber},
    {"authors", Field::Author, Group::Contributors, "author"},
    {"secondary-authors", Field::SecondaryAuthor, Group::Contributors, "author"},
    {"tertiary-authors", Field::TertiaryAuthor, Group::Contributors, "author"},
    {"subsidiary-authors", Field::SubsidiaryAuthor, Group::Contributors, "author"},
    {"translated-authors", Field::TranslatedAuthor, Group::Contributors, "author"},
    {"auth-address", Field::AuthorAddress},
    {"title", Field::Title, Group::Titles},
    {"secondary-title", Field::SecondaryTitle, Group::Titles},
    {"tertiary-title", Field::TertiaryTitle, Group::Titles},
    {"alt-title", Field::AlternateTitle, Group::Titles},
    {"short-title", Field::ShortTitle, Group::Titles},
    {"translated-title", Field::TranslatedTitle, Group::Titles},
    {"full-title", PeriodicalName(Group::Periodical, 0), Group::Periodical},
    {"abbr-1", PeriodicalName(Group::Periodical, 1), Group::Periodical},
    {"abbr-2", PeriodicalName(Group::Periodical, 2), Group::Periodical},
    {"abbr-3", PeriodicalName(Group::Periodical, 3), Group::Periodical},
    {"full-title", PeriodicalName(Group::AltPeriodical, 0), Group::AltPeriodical},
    {"abbr-1", PeriodicalName(Group::AltPeriodical, 1), Group::AltPeriodical},
    {"abbr-2", PeriodicalName(Group::AltPeriodical, 2), Group::AltPeriodical},
    {"abbr-3", PeriodicalName(Group::AltPeriodical, 3), Group::AltPeriodical},
    {"pages", Field::Pages},
    {"volume", Field::Volume},
    {"number", Field::Number},
    {"num-vols", Field::NumberOfVolumes},
    {"edition", Field::Edition},
    {"section", Field::Section},
    {"reprint-edition", Field::ReprintEdition},
    {"keywords", Field::Keywords, Group::Record, "keyword"},
    {"year", Field::Year, Group::Dates},
    {"date", Field::Date, Group::PubDates},
    {"pub-location", Field::PlacePublished},
    {"publisher", Field::Publisher},
    {"orig-pub", Field::OriginalPublication},
    {"isbn", Field::Isbn},
    {"accession-num", Field::AccessionNumber},
    {"call-num", Field::CallNumber},
    {"abstract", Field::Abstract},
    {"label", Field::Label},
    {"figure", Field::Figure},
    {"caption", Field::Caption},
    {"notes", Field::Notes},
    {"work-type", Field::TypeOfWork},
    {"reviewed-item", Field::ReviewedItem},
    {"related-urls", Field::Url, Group::Urls, "url"},
    {"pdf-urls", Field::FileAttachments, Group::Urls, "url"},
    {"original-file-names", Field::OriginalFileNames},
    {"custom1", Field::Custom1},
    {"custom2", Field::Custom2},
    {"custom3", Field::Custom3},
    {"custom4", Field::Custom4},
    {"custom5", Field::Custom5},
    {"custom6", Field::Custom6},
    {"custom7", Field::Custom7},
    {"electronic-resource-num", Field::Doi},
    {"remote-database-name", Field::NameOfDatabase},
    {"remote-database-provider", Field::DatabaseProvider},
    {"research-notes", Field::ResearchNotes},
    {"language", Field::Language},
    {"access-date", Field::AccessDate},
    {"modified-date", Field::Custom8},
    {"read-status", Field::ReadStatus},
    {"rating", Field::Rating},
};

// The element names from here on have no row in the tables, because the reader handles each in its
// own way.
inline constexpr std::string_view kRecord = "record";
inline constexpr std::string_view kReferenceType = "ref-type";
inline constexpr std::string_view kForeignKeys = "foreign-keys";
inline constexpr std::string_view kKey = "key";
// Compared with a key's "app" attribute, case included. The reader skips keys with any other
// value.
inline constexpr std::string_view kOwnApplication = "QM";
inline constexpr std::string_view kAdded = "added-time";
inline constexpr std::string_view kUpdated = "updated-time";

} // namespace RecordXml
