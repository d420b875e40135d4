#pragma once

#include "addin/prefs/CProfileHotKey.h"

// The shortcuts of the add-in's commands.
namespace QMKeyboardPrefs {

using Quillmark::CProfileHotKey;

constexpr Quillmark::HotKey ControlAnd(char digit, int virtualKey)
{
    return {static_cast<std::uint16_t>(digit), 0x1000, virtualKey * 256};
}

inline constexpr CProfileHotKey kGoToQuillmark{"QuillmarkPlus", ControlAnd('1', 18)};
inline constexpr CProfileHotKey kGoToWordProcessor{"xQuillmarkWord", ControlAnd('1', 18)};
inline constexpr CProfileHotKey kFindCitations{"QMFindCitations", ControlAnd('7', 26)};
inline constexpr CProfileHotKey kInsertSelectedCitations{"QuillmarkInsertCit", ControlAnd('2', 19)};
inline constexpr CProfileHotKey kInsertNote{"QMInsertNote", ControlAnd('0', 29)};
inline constexpr CProfileHotKey kInsertFigure{"QuillmarkInsertFigure"};
inline constexpr CProfileHotKey kUpdateBibliography{"QMUpdateBibliography"};
inline constexpr CProfileHotKey kFormatBibliography{"QuillmarkFormatBib", ControlAnd('3', 20)};
inline constexpr CProfileHotKey kToggleLiveFormatting{"QMToggleLiveFormatting"};
inline constexpr CProfileHotKey kLiveFormattingDialog{"QMLiveFormattingDlg"};
inline constexpr CProfileHotKey kToggleCategorizeReferences{"QMToggleCategorizeReferences"};
inline constexpr CProfileHotKey kCategorizeReferencesDialog{"QMCategorizeReferencesDlg"};
inline constexpr CProfileHotKey kEditCitations{"QMEditCitations", ControlAnd('6', 22)};
inline constexpr CProfileHotKey kEditCitedReferences{"QuillmarkEditCitedRefs", ControlAnd('5', 23)};
inline constexpr CProfileHotKey kUnformatCitations{"QuillmarkUnformatCits", ControlAnd('4', 21)};
inline constexpr CProfileHotKey kRemoveCodes{"QMRemoveCodes"};
inline constexpr CProfileHotKey kExportEmbeddedLibrary{"QuillmarkExportEmbeddedLibrary", ControlAnd('8', 28)};
inline constexpr CProfileHotKey kVenuefit{"QMVenuefit"};
inline constexpr CProfileHotKey kPreferences{"QuillmarkPreferences", ControlAnd('9', 25)};
inline constexpr CProfileHotKey kHelp{"QMHelp"};

// By the number under which the desktop application asks for a command; empty for any other.
Quillmark::HotKey GetHotKey(int command);

} // namespace QMKeyboardPrefs
