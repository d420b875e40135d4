#pragma once

namespace Word {

// The characters of a story that aren't text. Each occupies one position.
inline constexpr wchar_t kObjectCharacter = 1; // A picture, an equation, a drawing.
inline constexpr wchar_t kNoteMark = 2;
inline constexpr wchar_t kLineBreak = 11;
inline constexpr wchar_t kPageBreak = 12;
inline constexpr wchar_t kParagraphMark = 13;
inline constexpr wchar_t kFieldBegin = 19;
inline constexpr wchar_t kFieldSeparator = 20;
inline constexpr wchar_t kFieldEnd = 21;

enum class StoryType {
    MainText = 1,
    Footnotes = 2,
    ClosingNotes = 3, // Those collected at the end of the document.
    Comments = 4,
    TextFrame = 5,
    Header = 7,
    Footer = 9,
};

enum class Unit { Character = 1, Word = 2, Sentence = 3, Paragraph = 4 };
enum class CollapseDirection { End = 0, Start = 1 };
enum class Information { WithInTable = 12, InBibliography = 42, InCitation = 43, InContentControl = 46 };

enum class FieldType {
    Other = -1,
    Ref = 3,
    Sequence = 12,
    TableOfContents = 13,
    Quote = 35,
    MacroButton = 51,
    Link = 56,
    Addin = 81,
    Hyperlink = 88,
};
// A warm field has a separator and a result; a cold one is only a code.
enum class FieldKind { Warm = 2, Cold = 3 };

enum class Alignment { Left = 0, Center = 1, Right = 2, Justify = 3 };
enum class StyleType { Paragraph = 1, Character = 2, Table = 3, List = 4 };
enum class BuiltinStyle { Normal = -1, Caption = -35, Hyperlink = -86 };
enum class CaptionLabel { Figure = -1, Table = -2 };

enum class ProtectionType {
    None = -1,
    RevisionsOnly = 0,
    CommentsOnly = 1,
    FormFieldsOnly = 2,
    ReadingOnly = 3
};
enum class SelectionType { InsertionPoint = 1, Normal = 2 };
enum class ViewType {
    Normal = 1,
    Outline = 2,
    Print = 3,
    Preview = 4,
    Master = 5,
    Web = 6,
    Reading = 7,
    Conflict = 8
};
enum class RevisionsView { Final = 0, Original = 1 };
enum class Cursor { Wait = 0, Normal = 2 };
enum class Dialog { FormatStyle = 180 };

constexpr float LinesToPoints(float lines)
{
    return lines * 12;
}

constexpr float PointsToLines(float points)
{
    return points / 12;
}

} // namespace Word
