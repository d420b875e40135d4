#pragma once

#include "desktop/shell/attachments/CImageFieldHelper.h"
#include "desktop/shell/attachments/CPdfFieldHelper.h"
#include "services/IDatabase.h"

#include <QObject>

#include <set>

// One reference while it is edited: what the library holds, and the user's edits on top of it. Edits are
// known by their field and saved under the id that was loaded, whatever has become of rows and lists since.
// Files that an edit has added are given up with it. Failures are reported and thrown, and lose no edit.
class EditedRecord : public QObject {
    Q_OBJECT

public:
    // These three give up the edits.
    void load(const RecordId& id);
    void loadNew(CBasePtr<OVServices::IDatabase> database);
    void clear();
    // The record has got another id. The edits stay.
    void moveTo(const RecordId& id);

    // Most of what follows needs a record.
    bool hasRecord() const { return m_files != nullptr; }
    // Empty for a new reference until it is stored.
    const RecordId& id() const { return m_id; }
    // True also after it has been stored.
    bool IsNewRecord() const { return m_isNew; }
    OVServices::IDatabase& database() const { return *m_database; }
    // Also when it was deleted, or moved to the Trash, after it was loaded.
    bool isInTrash() const { return m_isGone || (m_database && m_database->IsTrash()); }
    void noteDeleted();

    // Nothing below changes a read-only record.
    bool isReadOnly() const;
    // Whether the rating and the read status can be set: they are stored at once, so also while another
    // editor has the record's fields.
    bool canMark() const { return hasRecord() && !isInTrash() && !m_database->IsReadOnly(); }
    void setLocked(bool locked);
    // When its library became read-only or writable meanwhile.
    void noteReadOnlyChanged() { emit stateChanged(); }

    const QMRecord& recordRevertFrame() const { return m_stored; }
    // With the edits.
    const QMRecord& record();
    const CStyledString& field(Field field) { return record().GetField(field); }
    // For a field that isn't typed in. It costs nothing, so the states of commands use it.
    const CStyledString& untypedField(Field field) const { return m_record.GetField(field); }
    const QMRecord& untypedRecord() const { return m_record; }
    CPdfFieldHelper& pdfFieldHelper() const { return m_files->attachments; }
    CImageFieldHelper& imageFieldHelper() const { return m_files->figure; }

    void setField(Field field, CStyledString value);
    void setType(RefType type);
    // Makes an edit of what `change` does to a copy of the field, if it answers true.
    bool changeField(Field field, const std::function<bool(CStyledString&)>& change);
    // For a view that is typed in: it only says so at each key, and commits its text on aboutToBeRead.
    void noteTyping(Field field) { markEdited(field); }
    void commitTyping(Field field, CStyledString value);
    // For the rating and the read status, which don't count as edits: they are stored at once, or with a new
    // reference.
    void setMark(Field field, const std::wstring& text);

    bool isFieldChanged(Field field) const { return m_edited.contains(field); }
    bool recordChanged() const { return !m_edited.empty(); }

    void store();
    void revert();
    void revertFiles();
    // Takes in what someone else has stored, except in the fields that the user has edited.
    void refreshWithUserEdits();

signals:
    // Another record, or this one as stored: nothing is left to undo.
    void loaded();
    // Fields, the type or the dates have changed, other than by typing.
    void contentChanged();
    void fieldReplaced(Field field, const CStyledString& before);
    void saved();
    // recordChanged or isReadOnly may answer differently.
    void stateChanged();
    void aboutToBeRead();

private:
    struct Files {
        Files(OVServices::IDatabase& database, const QMRecord& stored);

        CPdfFieldHelper attachments;
        CImageFieldHelper figure;
    };

    void begin(CBasePtr<OVServices::IDatabase> database, const RecordId& id, QMRecord stored);
    void mergeWith(QMRecord stored);
    void markEdited(Field field);
    // A field that is back as stored is no edit, but for files, which an edit may have added.
    void noteEdited(Field field, bool isAsStored);

    CBasePtr<OVServices::IDatabase> m_database;
    RecordId m_id;
    QMRecord m_stored;
    QMRecord m_record;
    std::set<Field> m_edited; // Field::ReferenceType stands for the type.
    std::unique_ptr<Files> m_files;
    bool m_isNew = false;
    bool m_isGone = false;
    bool m_isLocked = false;
    bool m_isSaving = false;
};
