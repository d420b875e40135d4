/*
 * Gives the style editor one accessor for each form page, from settings for the style as a whole
 * through citations, bibliography and footnotes to figures and tables. Each returns a const
 * reference, so a caller reads the table in place and neither owns nor changes it. The prefixes
 * matter, since citations, bibliography and footnotes each have their own tables for author lists
 * and author names.
 */
#pragma once

#include "desktop/styleeditor/pages/StyleFormPage.h"

// The pages that are forms, one table each.
namespace StyleFormTables {

const StyleFormTable& About();
const StyleFormTable& Punctuation();
const StyleFormTable& AnonymousWorks();
const StyleFormTable& PageNumbers();
const StyleFormTable& JournalNames();
const StyleFormTable& Sections();
const StyleFormTable& CitationAmbiguity();
const StyleFormTable& CitationAuthorLists();
const StyleFormTable& CitationAuthorNames();
const StyleFormTable& CitationNumbering();
const StyleFormTable& BibliographyFieldSubstitutions();
const StyleFormTable& BibliographyLayout();
const StyleFormTable& BibliographyAuthorLists();
const StyleFormTable& BibliographyAuthorNames();
const StyleFormTable& BibliographyEditorLists();
const StyleFormTable& BibliographyEditorNames();
const StyleFormTable& BibliographyTitles();
const StyleFormTable& FootnoteAuthorLists();
const StyleFormTable& FootnoteAuthorNames();
const StyleFormTable& FootnoteEditorLists();
const StyleFormTable& FootnoteEditorNames();
const StyleFormTable& FootnoteFieldSubstitutions();
const StyleFormTable& FootnoteRepeatedCitations();
const StyleFormTable& FootnoteTitles();
const StyleFormTable& Figures();
const StyleFormTable& Tables();
const StyleFormTable& FigureSeparation();

} // namespace StyleFormTables
