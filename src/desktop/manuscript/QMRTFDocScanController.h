#pragma once

#include "desktop/manuscript/CScanPaperResults.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/files/CPath.h"

#include <optional>

class QCheckBox;
class QKeyEvent;
class QLayout;
class QLineEdit;
class QMKeyFriendlyTable;
class QPushButton;

// A window, not a controller, of one batch of scanned manuscripts: lists their citations, looks them up, and
// writes the formatted copies.
class QMRTFDocScanController : public AppWindow {
    Q_OBJECT

public:
    QMRTFDocScanController();

    // Adds the user's paper to the batch, and to the recent papers. False when the user has cancelled or has
    // been told of a failure, which names the paper by its path.
    bool processDocumentFile(const CPath& path);
    // Adds a copy that another program made of the user's paper, or of none, as of a manuscript that it
    // was given as text: the window names the copy as that paper, whose folder takes its formatted copy,
    // and a copy of none by its own name, whose formatted copy goes to the documents folder. The copy's
    // own folder, which the user doesn't know of, may be gone before the formatted copy is read.
    bool processCopyOf(const CPath& copy, const CPath& paper) { return addPaper({copy, paper}); }
    const CScanPaperResults& results() const { return m_results; }
    // The paper that the user picks to scan; none when the panel is cancelled.
    static std::optional<CPath> choosePaper();

signals:
    void scanNextRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Paper {
        CPath scanned;
        CPath known; // The user's file, which may be the one scanned; empty for a copy of none.
        // How what the user is told names it.
        std::wstring named() const;
        std::wstring fileName() const;
    };

    bool addPaper(Paper paper);
    QLayout* createFilters();
    QLayout* createOptions();
    QLayout* createButtons();
    bool reportFailure(Status status, const std::wstring& what, const CPath& file = {});
    void BackendUpdate();
    // False when the user has been told that the batch could not be read again.
    bool RescanUpdate();
    void doLookupSelectionCheck();
    void onBnClickedLookup();
    void onBnClickedFormat();
    bool warnFormat();
    std::optional<CPath> askForCopy(const Paper& paper, const std::wstring& style);

    CBasePtr<Quillmark::IScannedPaper> m_scannedPaper;
    std::vector<Paper> m_papers; // Just the papers of the batch, at their indexes.
    CScanPaperResults m_results;
    std::map<CScanPaperResults::Category, QCheckBox*> m_filters;
    QMKeyFriendlyTable* m_table;
    QLineEdit* m_startWith;
    QPushButton* m_lookupButton = nullptr;
    QPushButton* m_formatButton = nullptr;
    QString m_startTyped; // As Return left it, before it was checked.
};
