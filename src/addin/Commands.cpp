// The add-in's commands and states, under the names by which key bindings, the command line and the ribbon
// find them. A new command is a row here; its button is a row of content/addin/Ribbon.xml, whose tag is the
// name without "QM".

#include "addin/commands/ActiveServer.h"
#include "addin/commands/EntryPoint.h"
#include "addin/commands/SmallCommands.h"
#include "addin/commands/convert/ConvertCommands.h"
#include "addin/commands/format/FormatCommands.h"
#include "addin/link/WTServer.h"
#include "addin/messages/InkMessageBox.h"

#define DESKTOP_COMMAND(name, body)                                                                          \
    extern "C" void name()                                                                                   \
    {                                                                                                        \
        CallEntryPoint(CreateServer_QM, body);                                                               \
    }
#define STATE(name, value)                                                                                   \
    extern "C" bool name()                                                                                   \
    {                                                                                                        \
        return value;                                                                                        \
    }
#define LABEL(name, value)                                                                                   \
    extern "C" void name(std::wstring* text)                                                                 \
    {                                                                                                        \
        *text = value;                                                                                       \
    }

// clang-format off
DESKTOP_COMMAND(QMFormatBibliography, DoFormatBibliography)
DESKTOP_COMMAND(QMToggleCategorizeReferences, DoQMToggleCategorizeReferences)
DESKTOP_COMMAND(QMToggleLiveFormatting, DoQMToggleLiveFormatting)
DESKTOP_COMMAND(QMUnformatCitations, DoUnformatCitations)
DESKTOP_COMMAND(QMRemoveFieldCodes, DoRemoveFieldCodes)
DESKTOP_COMMAND(QMGoToQuillmark, DoGotoQuillmark)
DESKTOP_COMMAND(QMHelp, DoHelp)
extern "C" void QMPromo() { CallEntryPoint(DoPromo); }

STATE(QMGetToggleCategorizeReferences, DoQMGetToggleCategorizeReferences())
STATE(QMGetLiveFormatting, DoQMGetLiveFormatting())

// Each of these texts has the number after it for when live formatting is off.
enum class LiveText { Header = 26000, HeaderTip = 26002, Toggle = 26006, ToggleTip = 26008 };
static std::wstring liveText(LiveText on) { return LoadString(static_cast<int>(on) + (DoQMGetLiveFormatting() ? 0 : 1)); }

LABEL(GetActiveServerLabel, GetActiveServerName())
LABEL(GetLiveFormattingDropDownLabel, liveText(LiveText::Header))
LABEL(GetLiveFormattingDropDownScreentip, liveText(LiveText::HeaderTip))
LABEL(GetToggleLiveFormattingLabel, liveText(LiveText::Toggle))
LABEL(GetToggleLiveFormattingScreentip, liveText(LiveText::ToggleTip))
// clang-format on
