#pragma once

#include "desktop/editor/ReferenceEditor.h"

#include <QPointer>

class QMQuickEditContainer;

// The editor inside the library window, which follows the list's selection. While its pane is hidden it loads
// nothing. When its edits can't be stored it stays on their record, until they have been saved or given up.
class QMQuickEditController : public ReferenceEditor {
    Q_OBJECT

public:
    // Hands its pane to the library.
    explicit QMQuickEditController(ILibraryWindow& library);
    ~QMQuickEditController() override;

    // None for an empty id.
    void setRecordInfo(const RecordId& id);
    // Loads the selected record although the pane is hidden, if it is that one. True when it has that record.
    bool loadIfSelected(const RecordId& id);
    bool isShowing() const;

private:
    // The texts stay in their rows until another reference is shown.
    void discardEdits() override { edited().revertFiles(); }
    void onSave();
    void followSelection();

    QPointer<QMQuickEditContainer> m_pane;
    RecordId m_selected;
};
