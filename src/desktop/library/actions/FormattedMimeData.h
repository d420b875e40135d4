#pragma once

#include "services/IRecordList.h"
#include "widgets/styledtext/RecordedMimeData.h"

// References in the current output style, for the clipboard or a drag.
class FormattedMimeData : public RecordedMimeData {
public:
    // A failure is reported and thrown. The list is let go of once its ids are read.
    explicit FormattedMimeData(CBasePtr<OVServices::IRecordList> records);
};
