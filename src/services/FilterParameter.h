#pragma once

#include "services/ReferenceTypeID.h"

#include <cstdint>
#include <string_view>

namespace Quillmark {

// The settings of an import filter or a connection. The modifier is 0 unless a comment names one.
enum class FilterParameter : int {
    Name = 0, // The file's, without its extension.
    FullName = 1,
    Category = 2,
    Signature = 4, // By SignaturePart.
    BasedOn = 5,
    Comments = 6,
    Path = 47,

    TemplateRowCount = 8, // By reference type: the highest row + 1. Setting it to 0 deletes the rows.
    TemplateTag = 9,      // By TemplateRow.
    TemplateText = 10,    // By TemplateRow: field names, literal text and kIgnoredText.
    DefaultReferenceType = 13,

    ContinuationMode = 14,
    Indentation = 15,    // 0 to 32 spaces, or kSmartIndentation.
    TagCount = 16,       // Of the different tags in the templates; it follows from them,
    Tag = 17,            // as does this, by index.
    TagIndentation = 18, // By the same index; "-1" for none.

    SourceTag = 19,
    KeepUnparsedSource = 20,
    UnparsedSourceField = 21,

    AuthorNameOrder = 22,
    AuthorFirstNames = 23,
    AuthorSeparator = 24,
    AuthorSeparatorText = 25,
    AuthorPartSeparator = 26,
    AuthorPartSeparatorText = 27,
    AuthorParentheses = 28,
    AuthorParenthesesField = 29,
    EditorNameOrder = 30,
    EditorFirstNames = 31,
    EditorSeparator = 32,
    EditorSeparatorText = 33,
    EditorPartSeparator = 34,
    EditorPartSeparatorText = 35,
    EditorParentheses = 36,
    EditorParenthesesField = 37,

    RecordLayout = 38,
    FirstTag = 39,
    LastTag = 40,
    TerminatingText = 41,
    LeadingText = 42,

    MarcDelimiter = 43,      // Empty when the records are not MARC.
    MarcStartColumn = 44,    // Counted from 1.
    MarcAccession = 45,      // "true" imports control number 001.
    MarcFirstCharacter = 46, // Of data that begins without a delimiter.

    FieldCase = 50,    // By field: "H"eadline, "S"entence, "L"ower or "D"on't change.
    OmittedItems = 51, // By field; each is ended by CR.

    // Connections only.
    Database = 52,
    DatabaseDescription = 53,
    Host = 56,
    HostDescription = 57,
    Port = 58,
    AuthenticationString = 59, // Kept in the keychain,
    Password = 62,             // as is this.
    GroupId = 60,
    UserId = 61,
    RecordSyntax = 63,
    ElementSet = 64,
    TextTranslation = 65,
    UsePassword = 70,
    UseUserId = 71,
    UseGroupId = 72,
    UseAuthenticationString = 73,
    Batch = 76,
    SearchAttributes = 55, // These three by row. Bib-1 types and values: "/1/4/2/3".
    SearchFieldName = 67,
    SearchFieldSuffix = 68, // The library's field that the search field stands for.
};

constexpr std::uint32_t TemplateRow(RefType type, int row)
{
    return static_cast<std::uint32_t>(row) << 16 | static_cast<std::uint32_t>(type);
}

// The values of the settings that are choices. One that was never set reads as the first.
namespace FilterChoice {
enum SignaturePart : std::uint32_t { VendorTag = 0, DatabaseTag = 1, VendorText = 2, DatabaseText = 3 };
enum class Continuation { IgnoreIndentation = 1, UseIndentation = 4 };
enum class NameOrder { Detect = 1, LastFirst = 2, FirstLast = 3 };
enum class FirstNames { Detect = 1, Initials = 2, Whole = 3 };
enum class NameSeparator { Detect = 1, Semicolon = 2, Comma = 3, Slash = 4, Custom = 5 };
enum class PartSeparator { Detect = 1, Comma = 2, Space = 3, Period = 4, Custom = 5 };
enum class Parentheses { Discard = 1, IntoField = 2 };
enum class Layout {
    FirstTagRecurs = 0,
    TerminatingText = 1,
    BlankLine = 2,
    FirstAndLastTag = 3,
    LeadingText = 4
};
enum class FirstCharacter { SubfieldCode = 0, DataOfSubfieldA = 1 };
} // namespace FilterChoice

inline constexpr int kSmartIndentation = 255;
// In a template, text that goes into no field.
inline constexpr std::string_view kIgnoredText = "{IGNORE}";
// The first of IConnectionService::GetEncodings: a byte-order mark decides, else UTF-8, else Windows-1252.
inline constexpr std::string_view kNoTranslation = "No Translation";

} // namespace Quillmark
