#pragma once

#include "desktop/manuscript/CScanPaperResults.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/files/CPath.h"

#include <optional>

class QCheckBox;
class QLayout;
class QLineEdit;
class QMKeyFriendlyTable;
class QPushButton;

// The window of one batch of scanned manuscripts: lists their citations, looks them up, and writes the
// formatted copies.
class QMRTFDocScanController : public AppWindow {
    Q_OBJECT

public:
    QMRTFDocScanController();

    // Adds the paper to the batch. False when the user has cancelled or has been told of a failure, which
    // names the paper by its path, or as `shownAs` says for a copy that the user doesn't know of.
    bool processDocumentFile(const CPath& path, const std::wstring& shownAs = {});
    const CScanPaperResults& results() const { return m_results; }

signals:
    void scanNextRequested();

private:
    QLayout* createFilters();
    QLayout* createOptions();
    QLayout* createButtons();
    bool reportFailure(Status status, const std::wstring& what);
    void BackendUpdate();
    // False when the user has been told that the batch could not be read again.
    bool RescanUpdate();
    void doLookupSelectionCheck();
    void onBnClickedLookup();
    void onBnClickedFormat();
    bool warnFormat();
    std::optional<CPath> askForCopy(const CPath& paper, const std::wstring& style);

    CBasePtr<Quillmark::IScannedPaper> m_scannedPaper;
    std::vector<CPath> m_paths; // Just the papers of the batch, at their indexes.
    CScanPaperResults m_results;
    std::map<CScanPaperResults::Category, QCheckBox*> m_filters;
    QMKeyFriendlyTable* m_table;
    QLineEdit* m_startWith;
    QPushButton* m_lookupButton = nullptr;
};
