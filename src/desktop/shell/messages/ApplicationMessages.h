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

// A quit came while loops run above the program's, such as a question's: the dialogs that are up are
// declined now, and the quit asks the libraries once those loops have returned, as any quit does. Work whose
// question is declined so stops, and has had its say about the quit.
struct QuitAwaitsLoops : ApplicationBroadcast {};

// Each library shows those of the records that are its own; that of the first comes to the front.
struct DisplayRecordsInLibraries : ApplicationBroadcast {
    CBasePtr<OVServices::IRecordList> records;
};
