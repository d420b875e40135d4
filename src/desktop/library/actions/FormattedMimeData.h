#pragma once

#include "widgets/styledtext/RecordedMimeData.h"

namespace OVServices {
class IRecordList;
}

// References in the current output style, for the clipboard or a drag.
class FormattedMimeData : public RecordedMimeData {
public:
    // A failure is reported and thrown.
    explicit FormattedMimeData(const OVServices::IRecordList& records);
};
