#pragma once

#include "desktop/shell/messages/MessageBus.h"
#include "services/IRecordList.h"

// What every window can hear on MessageBus::application().

using ApplicationBroadcast = Controller::Message<Controller::kFirstBroadcastCode>;

enum class PreferencePanel {
    ChangeCase,
    DisplayFields,
    DisplayFonts,
    Duplicates,
    FindFullText,
    FolderLocations,
    Formatting,
    Libraries,
    PdfHandling,
    ReadStatus,
    ReferenceTypes,
    Sorting,
    OnlineAccount,
    TemporaryCitations,
    TermLists,
    OpenUrl,
};

// The settings of these panels have been stored.
struct PreferencesChanged : ApplicationBroadcast {
    std::vector<PreferencePanel> panels;

    bool has(PreferencePanel panel) const { return std::ranges::find(panels, panel) != panels.end(); }
};

// Each library shows those of the records that are its own; that of the first comes to the front.
struct DisplayRecordsInLibraries : ApplicationBroadcast {
    CBasePtr<OVServices::IRecordList> records;
};
