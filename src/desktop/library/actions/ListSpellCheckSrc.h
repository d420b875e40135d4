#pragma once

#include "desktop/shell/spelling/QMSpellSRC.h"
#include "foundation/record/QMRecord.h"
#include "services/IRecordList.h"

#include <QObject>

class ILibraryWindow;
class IReferenceEditors;

// Checks the spelling of the selected references, or else of all that are shown. A misspelt word is shown in
// its reference's window, which is saved and closed when the check moves on.
class ListSpellCheckSrc : public QObject, public QMSpellSRC {
public:
    explicit ListSpellCheckSrc(ILibraryWindow& library);

    void beginSpellCheck() override;
    bool spellCheckIsOngoing() const override { return static_cast<bool>(m_records); }
    bool checkCurrentBlock() override;
    bool checkNextBlock() override;
    void displaySpellPanel() override;
    bool shouldEndSpellCheck() override { return true; }
    void endSpellCheck() override;

private:
    IReferenceEditors* editors() const;
    RecordId currentId() const { return m_records->GetRecordID(m_recordIndex); }
    QString fieldText() const;
    void loadRecord();
    bool recordFinishedSpellCheck();
    void abandon();

    ILibraryWindow& m_library;
    CBasePtr<OVServices::IRecordList> m_records; // Null unless a check is under way.
    std::vector<Field> m_fields;
    int m_recordIndex = 0;
    std::size_t m_fieldIndex = 0;
    QMRecord m_record;
    int m_wordStart = 0;
    int m_wordLength = 0;
    int m_charactersLeft = -1; // After the last word, so that correcting it doesn't move the place.
    int m_unreadableCount = 0;
};
