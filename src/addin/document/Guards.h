#pragma once

#include "wordapi/Word.h"

// Scope guards for edits. They nest, each puts back what it changed, and none throws when it ends.
namespace WT {

class IDocument;

class ScopeGuard {
public:
    ScopeGuard() = default;
    ~ScopeGuard();
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

protected:
    // A failure is ignored then: the document may have been closed meanwhile.
    void atEnd(std::function<void()> restore) { m_restore = std::move(restore); }

private:
    std::function<void()> m_restore;
};

enum class UndoName {
    FormatBibliography = 22992,
    InsertCitation = 22993,
    EditCitations = 22994,
    InsertSelectedCitations = 22995,
    InsertNote = 22996,
    ConvertToPlainText = 22997,
    InsertFigure = 22998,
    UpdateFigures = 22999,
    UpdateEmbeddedRecords = 23000,
    ScanForTemporaryCitations = 23001,
    UnformatCitations = 23002,
};

// What changes meanwhile is one undo step.
struct stUndoRecord : ScopeGuard {
    explicit stUndoRecord(UndoName name);
};

struct stWordWaitCursor : ScopeGuard {
    stWordWaitCursor();
};

struct stDisableScreenUpdating : ScopeGuard {
    stDisableScreenUpdating();
};

// Shows the document as it is now, for a dialog in the middle of an edit.
struct stRestoreScreenUpdating : ScopeGuard {
    stRestoreScreenUpdating();
};

// Leaves the outline and master views, in which fields can't be edited.
struct stEnableDraftView : ScopeGuard {
    explicit stEnableDraftView(IDocument& document);
};

// Edits leave no revision marks, and see the final text.
struct stDisableRevisionTracking : ScopeGuard {
    explicit stDisableRevisionTracking(IDocument& document);
};

// What most edits need: unseen until they are done, untracked, and undone in one step.
class stEdit {
public:
    stEdit(IDocument& document, UndoName name) : m_tracking(document), m_undo(name) {}

private:
    stDisableScreenUpdating m_screen;
    stDisableRevisionTracking m_tracking;
    stUndoRecord m_undo;
};

} // namespace WT
