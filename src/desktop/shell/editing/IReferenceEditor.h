#pragma once

#include "foundation/files/CPath.h"
#include "foundation/record/QMRecord.h"
#include "services/IPdfCollection.h"
#include "services/RecordId.h"

class IPdfPane;
class QWidget;

// Whether the user is asked before pending edits are saved. The user can switch the question off.
enum class SavePrompt { None, SaveOrDiscard, SaveDiscardOrCancel };

// A reference window or the Quick Edit pane. What the user asks of a record that is open in one is done
// through it, so that the change joins their pending edits; what others store, it takes in beside them. Don't
// keep the pointer across the event loop.
class IReferenceEditor {
public:
    // Empty for a new reference until it is saved.
    virtual RecordId refID() const = 0;
    // With the pending edits.
    virtual QMRecord record() const = 0;
    // The same but for the text being typed, which it leaves to be taken in later: for the states of
    // commands, which are read at each key, and whose taking it in would make Undo take back a key at a time.
    virtual QMRecord untypedRecord() const = 0;
    virtual bool isReadOnly() const = 0;
    // The field table, which handles the commands for attachments, figures and links (ReferenceCommands.h):
    // CommandRouter::run(kAttachFile.id, editor->recordView()).
    virtual QWidget* recordView() const = 0;

    // False when the user cancelled, or when storing failed or was refused, as in the Trash, and that was
    // reported: the edits are still there.
    virtual bool saveIfChanged(SavePrompt prompt) = 0;

    // These are edits like any other: they are pending until saved. False when nothing was added.
    virtual bool doDropPdf(const std::vector<CPath>& files) = 0;
    virtual bool doAppendPdfLink(const CPath& file, bool relative, bool quiet) = 0;
    virtual bool doAttachUrl(const std::wstring& url, bool skipIfAlreadyAttached) = 0;
    // Takes the link at that place of the attachments field off the record.
    virtual bool doRemovePdfLink(int linkIndex) = 0;
    // Both add to the counts.
    virtual void doConvertPDFLinks(Quillmark::LinkCounts& counts) = 0;
    virtual void doConvertFigures(Quillmark::LinkCounts& counts) = 0;

    // Offers to save the pending edits, then renames all the record's PDFs and stores it. Adds to the counts.
    // False when the user didn't save.
    virtual bool doRenamePDFs(const Quillmark::RenameOptions& options, Quillmark::LinkCounts& counts) = 0;

    // Selects a word, by UTF-16 offsets in the field's text, and shows the spelling panel for it.
    virtual void displaySpellPanelForRange(Field field, int start, int length) = 0;

    // A reference window's PDF pane, and bringing it to the front of the window; Quick Edit has none.
    virtual IPdfPane* pdfController() const { return nullptr; }
    virtual void OnActivatePDF() {}

protected:
    ~IReferenceEditor() = default;
};
