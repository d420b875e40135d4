#pragma once

#include "foundation/files/CPath.h"
#include "wordapi/Word.h"

#include <map>

namespace Writer {
class WordProcessor;
}

// The real word processor, in this process and without windows. Its documents are closed when it ends.
class WordFixture {
public:
    // The content of further parts, by kind: "footnotes", "comments", "header", "settings", "numbering"...
    using Parts = std::map<std::string, std::string>;

    WordFixture();
    ~WordFixture();

    Word::ApplicationPtr application() const;
    // For what the object model doesn't offer: its version, a screen, a run without a user.
    Writer::WordProcessor& processor() const { return *m_processor; }

    // Each of these becomes the active document, with the caret at its start and nothing to undo.
    // In `text`, "\r" ends a paragraph, "\f" ends a section, and "[^...]" is a footnote with that text.
    Word::DocumentPtr add(std::wstring_view text = {});
    // `body` is what w:body holds: for tables, text frames, content controls, protection and the like.
    Word::DocumentPtr addMarkup(std::string_view body, const Parts& parts = {});
    Word::DocumentPtr open(const CPath& file);
    // Saves the document, closes it and opens the file.
    Word::DocumentPtr saveAndReopen(const Word::DocumentPtr& document, const CPath& file);

    void save(const Word::DocumentPtr& document, const CPath& file);
    void close(const Word::DocumentPtr& document);
    void setReadOnly(const Word::DocumentPtr& document, bool readOnly = true);
    // These answer with the step's name; empty when there was none.
    std::wstring undo(const Word::DocumentPtr& document);
    std::wstring redo(const Word::DocumentPtr& document);

private:
    CBasePtr<Writer::WordProcessor> m_processor;
};

// The first place where the story shows that text, outside field codes. Throws when there is none.
Word::RangePtr RangeOf(const Word::DocumentPtr& document, std::wstring_view text,
                       Word::StoryType story = Word::StoryType::MainText);
// The range's text with its fields written as "{code|result}".
std::wstring TextWithCodes(const Word::RangePtr& range);
// A part of the file that the document would be saved as now; empty when there is none.
std::string SavedPart(const Word::DocumentPtr& document, std::string_view name = "word/document.xml");
