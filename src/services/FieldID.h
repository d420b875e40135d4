#pragma once

#include <cstdint>

namespace OVServices {

// The global numbering of fields, under their names in the Generic reference type. Records, searches and
// sorts use it; output styles use the local one (LocalNumbering.h).
enum class FieldID : std::int32_t {
    None = 0,
    ReferenceType = 1,
    RecordNumber = 2,
    Title = 3,
    Author = 4,
    Date = 5,
    Notes = 6,
    Keywords = 7,
    Volume = 12,
    SecondaryTitle = 13,
    SecondaryAuthor = 14,
    Number = 15,
    PlacePublished = 16,
    Publisher = 17,
    Custom1 = 18,
    Custom2 = 19,
    Custom3 = 20,
    Custom4 = 21,
    Custom5 = 22,
    TertiaryTitle = 23,
    TertiaryAuthor = 24,
    Abstract = 25,
    Isbn = 26,
    Url = 33,
    FileAttachments = 34, // One link to a line.
    NumberOfVolumes = 38,
    Pages = 39,
    Custom6 = 40,
    Year = 41,
    TypeOfWork = 43,
    Edition = 44,
    Label = 45,
    AlternateTitle = 46,
    ShortTitle = 47,
    CallNumber = 48,
    AccessionNumber = 49,
    Section = 50,
    OriginalPublication = 51,
    ReprintEdition = 52,
    ReviewedItem = 53,
    AuthorAddress = 54,
    Figure = 55,
    Caption = 56,
    SubsidiaryAuthor = 57,
    Custom7 = 58,
    Doi = 59,
    TranslatedAuthor = 60,
    TranslatedTitle = 61,
    NameOfDatabase = 62,
    DatabaseProvider = 63,
    ResearchNotes = 64,
    Language = 65,
    AccessDate = 66,
    Custom8 = 67,
    AddedToLibrary = 68,
    LastUpdated = 69,
    OriginalFileNames = 70,
    ReadStatus = 71, // "1" when read.
    Rating = 72,     // "0" to "100", 20 for each star.

    // Not stored fields, but they stand where a field id can.
    Separator = 20480,
    FirstAuthor = 20481,
    NumberOfAuthors = 20482,
    AnyField = 20483,
    SourceRecordNumber = 20485, // The record's number in the library that it came from.
    SourceLibraryId = 20486,
    AnyFieldAndPdf = 20487,
    EmptySlot = 20736, // A column slot that shows nothing.
};

// Fields that hold one name to a line.
constexpr bool IsAuthorField(FieldID field)
{
    return field == FieldID::Author || field == FieldID::SecondaryAuthor ||
           field == FieldID::TertiaryAuthor || field == FieldID::SubsidiaryAuthor ||
           field == FieldID::TranslatedAuthor;
}

} // namespace OVServices

using Field = OVServices::FieldID;
