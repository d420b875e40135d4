#pragma once

#include "addin/document/DocumentState.h"
#include "addin/document/ReferenceLists.h"
#include "addin/document/StoredSettings.h"

namespace WT {

class IDocument;
using DocumentPtr = CBasePtr<IDocument>;

// An open document, as commands and scans see it. There is one for each, for as long as it stays open.
// Whatever fails throws.
class IDocument : public Orvane::IBase {
public:
    // Null when no document is open.
    static DocumentPtr GetActiveDocument();
    static DocumentPtr GetDocument(const Word::DocumentPtr& document);
    static DocumentPtr GetDocument(std::wstring_view name);
    // Null when that document has been closed.
    static DocumentPtr GetDocumentWithID(int id);
    // Answers with their ids.
    static std::vector<int> ForgetClosedDocuments();
    static void OnAppQuit();

    virtual Word::DocumentPtr GetWordDocument() = 0;
    virtual bool IsValidDocument() = 0;
    virtual Word::SelectionPtr GetSelection() = 0;
    virtual std::wstring GetDocName() = 0;
    // Never that of another document of this run.
    virtual int GetDocID() = 0;

    virtual StoredSettings& settings() = 0;
    virtual ReferenceLists& referenceLists() = 0;
    virtual DocumentState& GetDocState() = 0;

    // Where citations can stand: the main text, the notes and the text frames, in that order.
    virtual std::vector<Word::RangePtr> GetStoryRanges() = 0;
    // The citation fields of those stories. They are searched for only after the document has changed.
    virtual std::vector<CitationPtr> GetCitations() = 0;
    // Null for any other field.
    virtual CitationPtr GetFieldCitation(const Word::FieldPtr& field) = 0;

    // These replace the range; a caret that stood there ends up behind the citation. The text stands for
    // the citations until they are formatted, and is all that is inserted while live formatting is off.
    virtual void InsertCitationGroup(const Word::RangePtr& range, const CStyledString& text,
                                     std::vector<Citation> citations) = 0;
    virtual void InsertFormatted(const Word::RangePtr& range, const CStyledString& text,
                                 std::vector<Citation> citations) = 0;

    virtual bool NeedsBackgroundTask() = 0;
    // Hides the field codes of a document that the add-in looks after, if the user wants that.
    virtual void DoHideFieldCodesPref() = 0;
};

} // namespace WT
