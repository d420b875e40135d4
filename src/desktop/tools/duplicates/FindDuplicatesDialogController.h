#pragma once

#include "desktop/tools/duplicates/CFindDuplicatesController.h"
#include "desktop/tools/duplicates/DualRefItemViewsDialogBase.h"

// A dialog that shows one pair of duplicates: keep the left reference or the right one, with the edits made
// to it here, skip the rest of the set, or stop.
class FindDuplicatesDialogController : public DualRefItemViewsDialogBase {
public:
    FindDuplicatesDialogController(const DuplicatePair& pair, QWidget* parent);

    // The answer once it has closed.
    DuplicateChoice choice() const { return m_choice; }

private:
    void keepSide(Side side);

    DuplicateChoice m_choice = DuplicateChoice::Cancel;
};
