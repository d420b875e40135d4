#pragma once

#include "citation/Figure.h"
#include "wordapi/Word.h"

// The add-in's fields are ADDIN fields, told apart by the tag with which their code begins.
inline constexpr std::wstring_view kCitationTag = L" ADDIN QM.CITE ";
inline constexpr std::wstring_view kCitationSubfieldTag = L" ADDIN QM.CITE.DATA ";
inline constexpr std::wstring_view kRefListTag = L" ADDIN QM.REFLIST ";
inline constexpr std::wstring_view kSectionRefListTag = L" ADDIN QM.SECTION.REFLIST ";
// Of the bookmarks on the entries of a bibliography, to which citations link.
inline constexpr std::wstring_view kRefListBookmarkPrefix = L"_QMREF_";

inline constexpr WT::FigureTypes kFigureTypes[] = {WT::FigureTypes::Figure, WT::FigureTypes::Table};

constexpr std::wstring_view GetFigureTag(WT::FigureTypes type)
{
    return type == WT::FigureTypes::Table ? L" ADDIN QM.TABLE " : L" ADDIN QM.FIGURE ";
}

constexpr std::wstring_view GetFigureListTag(WT::FigureTypes type)
{
    return type == WT::FigureTypes::Table ? L" ADDIN QM.TABLES " : L" ADDIN QM.FIGURES ";
}

// Reads no more of the code than the tag's length.
bool HasTag(const Word::FieldPtr& field, std::wstring_view tag);
// A template's prompt, such as "[Insert Figures here]".
bool IsPlaceholderField(const Word::FieldPtr& field, std::wstring_view prompt);
// Deletes the field, and answers with the place where it stood.
Word::RangePtr RemoveField(const Word::FieldPtr& field);

// A field whose code begins with one of the tags, with no result yet, in the place of the range.
Word::FieldPtr AddAddinField(const Word::RangePtr& range, std::wstring_view code);
// In double quotes, as an argument in a field's code.
std::wstring QuoteArgument(std::wstring_view text);

// With its field characters.
Word::RangePtr MakeFieldRange(const Word::FieldPtr& field);
// The link to an entry of the bibliography that the add-in put around the whole of a citation's field; null
// when there is none. A link of the user's own in whose text the field stands is not the citation's.
Word::FieldPtr GetEnclosingHyperlink(const Word::FieldPtr& field);
Word::FontPtr GetFirstFont(const Word::RangePtr& range);

// New ranges in the same story.
Word::RangePtr RangeAt(const Word::RangePtr& story, int start, int end);
Word::RangePtr StartOf(const Word::RangePtr& range);
Word::RangePtr EndOf(const Word::RangePtr& range);
Word::RangePtr WholeStoryOf(const Word::RangePtr& range);
