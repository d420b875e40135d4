#pragma once

#include "desktop/editor/model/EditedRecord.h"
#include "desktop/shell/editing/IReferenceEditor.h"
#include "gateway/DatabaseNotifications.h"

class ILibraryWindow;
class QMRefItemTable;
class ReferenceSpellCheck;

// What a reference window and Quick Edit have in common: an edited record in its field table, kept in step
// with the library, and the rules for saving it. The deriving class puts the table into a widget, and deletes
// that in its destructor.
class ReferenceEditor : public QObject, public IReferenceEditor, private CDatabaseNotificationClient {
    Q_OBJECT

public:
    enum class SaveResult {
        Stored, // Also when there was nothing to store.
        Discarded,
        Refused, // It can't be stored as it is, the user has been told, and the edits are still there.
        Stopped, // Cancelled, or failed.
    };

    ILibraryWindow& library() const { return m_library; }
    EditedRecord& edited() const { return m_record; }
    QMRefItemTable& table() const { return *m_table; }
    bool isOnline() const;
    // A question or a dialog of the editor's is up: its record mustn't be taken away.
    bool isBusy() const;

    SaveResult save(SavePrompt prompt);
    // What the Save command does, where it could, without asking first: when nobody is there to ask. Tells
    // what is lost when it fails, or, not `ending`, what is left unsaved.
    void storeUnasked(bool ending);
    // Offers to save, then stores what `rename` makes of the attachments, unless it answers false. False when
    // the user didn't save.
    bool renameStoredLinks(const std::function<bool(CStyledString& links)>& rename);

    RecordId refID() const override { return m_record.id(); }
    QMRecord record() const override { return m_record.record(); }
    QMRecord untypedRecord() const override { return m_record.untypedRecord(); }
    bool isReadOnly() const override { return m_record.isReadOnly(); }
    QWidget* recordView() const override;
    bool saveIfChanged(SavePrompt prompt) override
    {
        const SaveResult result = save(prompt);
        return result == SaveResult::Stored || result == SaveResult::Discarded;
    }
    bool doDropPdf(const std::vector<CPath>& files) override;
    bool doAppendPdfLink(const CPath& file, bool relative, bool quiet) override;
    bool doAttachUrl(const std::wstring& url, bool skipIfAlreadyAttached) override;
    bool doRemovePdfLink(int linkIndex) override;
    void doConvertPDFLinks(Quillmark::LinkCounts& counts) override;
    void doConvertFigures(Quillmark::LinkCounts& counts) override;
    bool doRenamePDFs(const Quillmark::RenameOptions& options, Quillmark::LinkCounts& counts) override;
    void displaySpellPanelForRange(Field field, int start, int length) override;

protected:
    explicit ReferenceEditor(ILibraryWindow& library);

    ReferenceSpellCheck& spellCheck() const { return *m_spellCheck; }
    bool canSave() const;
    bool isSaving() const { return m_isSaving; }
    // What Don't Save does.
    virtual void discardEdits() { m_record.revert(); }

private:
    void OnRecordsChanged(const OVServices::RecordChanges& changes) override;
    void watchDatabase();
    // So that the PDF pane of the window shows what the user attached.
    void tellPdfLinksAppended();
    // Empty when the record can be stored.
    std::wstring reasonNotToStore() const;
    // Tells why. Where a question would come, the user may give the edits up instead, which lets the caller
    // go on.
    SaveResult refuse(std::wstring reason, SavePrompt prompt);
    // Where there is nothing to keep; tells why when the user hasn't heard of it.
    bool givesUpUnasked(std::wstring& reason) const;

    ILibraryWindow& m_library;
    mutable EditedRecord m_record; // Reading it collects what has been typed.
    QMRefItemTable* m_table;
    ReferenceSpellCheck* m_spellCheck;
    OVServices::DatabaseKey m_watched = OVServices::DatabaseKey::None;
    std::optional<QMRecord> m_declined; // The record as Don't Save left it.
    bool m_isSaving = false;
};
