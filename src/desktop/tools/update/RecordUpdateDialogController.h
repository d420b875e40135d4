#pragma once

#include "desktop/tools/duplicates/DualRefItemViewsDialogBase.h"
#include "desktop/tools/update/CRecordUpdateController.h"

class QPushButton;

// A dialog that shows the online reference on the left, the library's on the right, both read-only until the
// user edits the library's or takes the online fields: all that differ, or those that are empty in the
// library.
class RecordUpdateDialogController : public DualRefItemViewsDialogBase {
public:
    RecordUpdateDialogController(const OfferedUpdate& offer, QWidget* parent);

    UpdateChoice choice() const { return m_choice; }

    void reject() override;

private:
    void mergeFields(bool all);
    void onMerge(bool all);
    void finish(UpdateChoice choice);
    void updateButtonState();
    bool isReadOnly() const;

    OfferedUpdate m_offer;
    UpdateChoice m_choice = UpdateChoice::Cancel;
    QPushButton *m_save, *m_mergeAll, *m_mergeEmpty, *m_edit, *m_skip;
};
