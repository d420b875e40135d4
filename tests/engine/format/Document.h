#pragma once

#include "bibstyle/BibStyleRec.h"
#include "engine/format/Formatter.h"

// A document to format, written briefly. In expected texts *stars* stand around italics, ^carets^ around
// raised text and #hashes# around small capitals.
struct Document {
    Orvane::BibStyleRec style;
    Engine::FormatRequest request;

    // Answers the record's index.
    int add(QMRecord record);
    // One multiple citation. Answers the last of its citations, valid until the next call.
    Engine::Citation& cite(std::initializer_list<int> records);
    Engine::Citation& citeInNote(std::initializer_list<int> records, const wchar_t* pages = L"");

    Engine::FormatResult format() const { return Engine::Format(style, request); }
    // Separated by " / ".
    std::string citations() const;
    std::string bibliography() const;
};

std::string Marked(const CStyledString& text);
std::string Marked(const Engine::ReferenceList& list);
Orvane::Groups Template(std::wstring_view marked);
Orvane::TemplateMap GenericTemplate(std::wstring_view marked);
