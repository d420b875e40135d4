#pragma once

#include "bibstyle/BibStyleRec.h"
#include "desktop/terms/subject/termCriteria.h"
#include "foundation/streams/PrintStream.h"
#include "services/IRecordList.h"

#include <memory>
#include <span>

// A subject bibliography: the terms of chosen fields of some references, each with the references that carry
// it, laid out in an output style. This holds the settings (the "SBC_" preferences, read when the command
// starts and written when it ends), the references, the chosen fields, the gathered terms and the style.
class SubjectBibController {
public:
    struct Settings {
        bool authorsSeparate = true;
        bool othersSeparate = false;
        bool useSelectedOnly = false;
        std::wstring title = L"REFERENCE LIST:";
        std::wstring termsPrefix = L"^p";
        std::wstring termsSuffix = L"^p^p";
        int listOrder = 1;
        bool listAscending = true;
        bool termsOnly = false;
        bool repeatingTerms = false;
        bool recycleNumbering = true;
        bool termCounts = true;
        bool listOfRecords = false;
        bool recsSameLine = true;
        bool termsAscending = true;
        bool termsNumeric = false;
        bool termsBold = true, termsItalic = false, termsUnderline = false, termsUpperCase = false;
        bool countsBold = false, countsItalic = false, countsUnderline = false;
        bool recIDsBold = false, recIDsItalic = false, recIDsUnderline = false;
        int startingNumber = 1;
        bool useNumbers = true;
        int currentTab = 0;
        std::wstring orderFields = L" ";
        int biblioOrder = 1;
        bool editedWorksAfterOriginal = false;
        std::wstring fontName = L"Arial";
        std::wstring fontSize = L"10";
        int pageNumberLocation = 1;  // 0 in the header, else in the footer.
        int pageNumberAlignment = 1; // 0 left, 1 centre, else right.
        bool numberPages = true;
        int firstPageNumber = 1;
        bool firstPageSpecial = true; // No number on the first page.
        int hangingIndent = 0;
        int leftMargin = 1440, rightMargin = 1440, topMargin = 1440, bottomMargin = 1440; // In twips.
        bool outputStyleModified = false;

        bool operator==(const Settings&) const = default;
    };

    // A setting that is stored under a key of its own.
    struct StoredFlag {
        const char* key;
        bool Settings::* member;
    };
    static std::span<const StoredFlag> storedFlags();

    SubjectBibController();

    Settings settings;
    // The fields whose terms are gathered, in the order chosen.
    std::vector<Field> chosenFields;

    // The references to gather from.
    void setRecordSource(CBasePtr<OVServices::IRecordList> records) { m_records = std::move(records); }
    const CBasePtr<OVServices::IRecordList>& recordSource() const { return m_records; }

    // Replaces the terms by those of the chosen fields of every reference, in the order of their keys. A
    // cancel keeps the terms of the references read so far.
    void GatherTerms();
    std::vector<termCriteria>& terms() { return m_terms; }
    // Chooses exactly the terms at these positions.
    void SelectTerms(const std::vector<int>& positions);
    // Sorts by term (0) or by record count; the same column again flips the direction.
    void ToggleSortTerms(int column);

    void Load();
    void Save() const;
    // All but the gathering choices and the tab, and the style anew from the current one.
    void ResetDefaults();
    bool AllDefaultSettings() const;

    // The name of the style that the user chose; unchanged when it can't be read.
    const std::wstring& outputStyleName() const { return m_outputStyleName; }
    // Loads the named style, keeping the bibliography layout of the one before when `keepLayout`.
    bool SetOutputStyle(const std::wstring& name, bool keepLayout);
    // With the layout edits of the setup dialog.
    Orvane::BibStyleRec& outputStyle() { return m_style; }

    // "^p", "^l", "^P" and "^L" become paragraph ends, "^t" tabs.
    static std::wstring ParseFormatSymbolics(std::wstring text);
    PrintStream::PageLayout GetPageLayout() const;
    // The stored style name of the application, or "Annotated" without one.
    static std::wstring currentStyleName();

private:
    CBasePtr<OVServices::IRecordList> m_records;
    std::vector<termCriteria> m_terms;
    int m_termSortColumn = 0;
    bool m_termSortAscending = true;
    std::wstring m_outputStyleName;
    Orvane::BibStyleRec m_style;
};
