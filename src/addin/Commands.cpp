// The add-in's commands and states, under the names by which key bindings, the command line and the ribbon
// find them. A new command is a row here; its button is a row of content/addin/Ribbon.xml, whose tag is the
// name without "QM".

#include "addin/commands/ActiveServer.h"
#include "addin/commands/CommandBars.h"
#include "addin/commands/EntryPoint.h"
#include "addin/commands/SmallCommands.h"
#include "addin/commands/citations/EditCommands.h"
#include "addin/commands/citations/InsertCommands.h"
#include "addin/commands/convert/ConvertCommands.h"
#include "addin/commands/convert/EmbeddedLibraryExport.h"
#include "addin/commands/format/FigureLayout.h"
#include "addin/commands/format/FormatCommands.h"
#include "addin/commands/format/SettingsCommands.h"
#include "addin/commands/preferences/PreferencesCommand.h"
#include "addin/link/WTServer.h"
#include "addin/messages/InkMessageBox.h"
#include "addin/online/QMWebServer.h"

#define DESKTOP_COMMAND(name, body)                                                                          \
    extern "C" void name()                                                                                   \
    {                                                                                                        \
        CallEntryPoint(CreateServer_QM, body);                                                               \
    }
#define ONLINE_COMMAND(name, body)                                                                           \
    extern "C" void name()                                                                                   \
    {                                                                                                        \
        CallEntryPoint(CreateServer_QMWeb, body);                                                            \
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
DESKTOP_COMMAND(QMFindCitations, DoFindCitations)
DESKTOP_COMMAND(QMInsertSelectedCitations, DoInsertSelectedCitations)
DESKTOP_COMMAND(QMInsertSelectedCitationsFromQM, [] { DoInsertSelectedCitationsFromQM({}); })
DESKTOP_COMMAND(QMInsertNote, DoInsertNote)
DESKTOP_COMMAND(QMInsertFigure, DoInsertFigure)
DESKTOP_COMMAND(QMFormatFigures, DoUpdateFigures)
DESKTOP_COMMAND(QMEditCitations, DoEditCitations)
DESKTOP_COMMAND(QMEditLibraryReferences, DoEditLibraryReferences)
DESKTOP_COMMAND(QMFormatBibliography, DoFormatBibliography)
DESKTOP_COMMAND(QMFormatBibliographyDlg, DoShowBibliographySettingsDlg)
DESKTOP_COMMAND(QMConfigureReferenceCategoriesDlg, DoQMConfigureReferenceCategoriesDlg)
DESKTOP_COMMAND(QMConfigureLiveFormattingDlg, DoQMConfigureLiveFormattingDlg)
DESKTOP_COMMAND(QMExportEmbeddedLibrary, DoExportEmbeddedLibrary)
DESKTOP_COMMAND(QMImportEmbeddedLibrary, DoImportEmbeddedLibrary)
DESKTOP_COMMAND(QMPreferences, DoPreferences)
DESKTOP_COMMAND(QMToggleCategorizeReferences, DoQMToggleCategorizeReferences)
DESKTOP_COMMAND(QMToggleLiveFormatting, DoQMToggleLiveFormatting)
DESKTOP_COMMAND(QMUnformatCitations, DoUnformatCitations)
DESKTOP_COMMAND(QMRemoveFieldCodes, DoRemoveFieldCodes)
DESKTOP_COMMAND(QMGoToQuillmark, DoGotoQuillmark)
DESKTOP_COMMAND(QMHelp, DoHelp)
DESKTOP_COMMAND(QMVenuefit, DoVenuefit)
extern "C" void QMPromo() { CallEntryPoint(DoPromo); }

ONLINE_COMMAND(QMWFindCitations, DoFindCitations)
ONLINE_COMMAND(QMWInsertNote, DoInsertNote)
ONLINE_COMMAND(QMWGoToQuillmark, DoGotoQuillmark)
ONLINE_COMMAND(QMWEditCitations, DoEditCitations)
ONLINE_COMMAND(QMWEditLibraryReferences, DoEditLibraryReferences)
ONLINE_COMMAND(QMWFormatBibliography, DoFormatBibliography)
ONLINE_COMMAND(QMWFormatBibliographyDlg, DoShowBibliographySettingsDlg)
ONLINE_COMMAND(QMWUnformatCitations, DoUnformatCitations)
ONLINE_COMMAND(QMWRemoveFieldCodes, DoRemoveFieldCodes)
ONLINE_COMMAND(QMWExportEmbeddedLibrary, DoExportEmbeddedLibrary)
ONLINE_COMMAND(QMWPreferences, DoPreferences)
ONLINE_COMMAND(QMWHelp, DoHelp)

// What the toolbars and menus of the builds without a ribbon run; a ribbon has its own controls for them.
#ifdef QUILLMARK_ADDIN_TOOLBARS
extern "C" void QMChangeOutputStyle() { CallEntryPoint(CreateServer_QM, DoChangeOutputStyle); ShowDocumentStyle(); }
extern "C" void QMWChangeOutputStyle() { CallEntryPoint(CreateServer_QMWeb, DoChangeOutputStyle); ShowDocumentStyle(); }
ONLINE_COMMAND(QMWExcludeAuthor, [] { DoToggleFormatting(CitationPart::Author); })
ONLINE_COMMAND(QMWExcludeYear, [] { DoToggleFormatting(CitationPart::Year); })
#endif

STATE(QMGetToggleCategorizeReferences, DoQMGetToggleCategorizeReferences())
STATE(QMGetLiveFormatting, DoQMGetLiveFormatting())

// The context menu of a citation: for each format a command, whether it can be chosen, and its check mark.
// The ribbon's check box finds the command by its tag alone, which runs as no macro; the menus of the
// builds without a ribbon run it as one.
#ifdef QUILLMARK_ADDIN_TOOLBARS
#define FORMAT_COMMAND(name) QM##name
#else
#define FORMAT_COMMAND(name) name
#endif
#define CITATION_FORMAT(name, format) \
    DESKTOP_COMMAND(FORMAT_COMMAND(name), [] { DoSetFormatting(CitationFormat::format); }) \
    STATE(Get##name##Enabled, GetSelectedFormat().has_value()) \
    STATE(Get##name, GetSelectedFormat() == CitationFormat::format)

STATE(GetContextMenuVisible, HasSelectedCitations())
CITATION_FORMAT(DefaultFormat, Default)
CITATION_FORMAT(AuthorYearFormat, AuthorYear)
CITATION_FORMAT(ExcludeAuthor, ExcludeAuthor)
CITATION_FORMAT(ExcludeYear, ExcludeYear)
CITATION_FORMAT(ExcludeAuthorYear, ExcludeAuthorYear)
CITATION_FORMAT(ShowOnlyInBibliography, Hidden)

// Each of these texts has the number after it for when live formatting is off.
enum class LiveText { Header = 26000, HeaderTip = 26002, Toggle = 26006, ToggleTip = 26008 };
static std::wstring liveText(LiveText on) { return LoadString(static_cast<int>(on) + (DoQMGetLiveFormatting() ? 0 : 1)); }

LABEL(GetActiveServerLabel, GetActiveServerName())
LABEL(GetLiveFormattingDropDownLabel, liveText(LiveText::Header))
LABEL(GetLiveFormattingDropDownScreentip, liveText(LiveText::HeaderTip))
LABEL(GetToggleLiveFormattingLabel, liveText(LiveText::Toggle))
LABEL(GetToggleLiveFormattingScreentip, liveText(LiveText::ToggleTip))
// clang-format on
