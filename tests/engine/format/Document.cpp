/*
 * Builds a format request step by step, formats it and turns the result into plain text with marks
 * for the faces. Nothing is cached: each call that asks for texts formats the whole request again,
 * so records, citations and style may be changed between calls.
 */
#include "Document.h"

#include "bibstyle/TemplateText.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "support/engine/TestEngine.h"

using namespace Engine;

int Document::add(QMRecord record)
{
    request.records.push_back(std::move(record));
    return static_cast<int>(request.records.size()) - 1;
}

Citation& Document::cite(std::initializer_list<int> records)
{
    // The address tells the first record from the others, so record must stay a reference:
    // cite({0, 1, 2}) gives contiguous as false, true, true.
    for (const int& record : records)
        request.citations.push_back({.record = record, .contiguous = &record != records.begin()});
    return request.citations.back();
}

Citation& Document::citeInNote(std::initializer_list<int> records, const wchar_t* pages)
{
    // Taken before cite() appends, so it is the index of the note's first citation, which gets the
    // place and the id, while the pages go to the last one. At index 0 the id is 1.
    const int note = static_cast<int>(request.citations.size());
    cite(records).pages = pages;
    request.citations[note].place = Citation::Place::StartOfNote;
    request.citations[note].noteId = note + 1;
    return request.citations.back();
}

std::string Document::citations() const
{
    std::vector<std::string> texts;
    for (const FormattedCitation& citation : format().citations) {
        if (!citation.text.empty())
            texts.push_back(Marked(citation.text));
    }
    return Common::Join(texts, " / ");
}

std::string Document::bibliography() const
{
    return Marked(format().referenceList);
}

std::string Marked(const CStyledString& text)
{
    std::string marked;
    text.forEachRun([&](std::wstring_view run, const TextStyle& style) {
        // The first face that matches wins: raised italics are marked as italics alone.
        const char* mark = style.face & Face::Italic        ? "*"
                           : style.face & Face::Superscript ? "^"
                           : style.face & Face::SmallCaps   ? "#"
                                                            : "";
        marked += mark + Common::ToUTF8(run) + mark;
    });
    return marked;
}

std::string Marked(const ReferenceList& list)
{
    std::vector<std::string> texts;
    for (const BibliographyEntry& entry : list.entries)
        texts.push_back(Marked(entry.text));
    return Common::Join(texts, " / ");
}

// Here "~" is a no-break space, and a caret is itself.
Orvane::Groups Template(std::wstring_view marked)
{
    BindTestEngine();
    CStyledString text;
    std::uint16_t face = Face::Plain;
    // Each star switches italics: in "a *b* c" the pieces are plain, italic, plain.
    for (const std::wstring_view piece : Common::Split(marked, L'*')) {
        text.AddStyledText(Common::ReplaceAll(piece, L"~", L"\u00A0"), {.face = face});
        face ^= Face::Italic;
    }
    return Orvane::StyleUtils::TextToGroups(text, RefType::Generic);
}

Orvane::TemplateMap GenericTemplate(std::wstring_view marked)
{
    return {{Orvane::kGenericTemplate, {Orvane::kGenericTemplate, Template(marked)}}};
}
