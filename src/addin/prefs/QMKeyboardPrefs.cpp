#include "addin/prefs/QMKeyboardPrefs.h"

#include <iterator>

namespace QMKeyboardPrefs {

Quillmark::HotKey GetHotKey(int command)
{
    static constexpr CProfileHotKey kByCommand[] = {
        kGoToWordProcessor,
        kFindCitations,
        kFormatBibliography,
        kGoToQuillmark,
        kInsertSelectedCitations,
        kEditCitations,
        kInsertNote,
        kEditCitedReferences,
        kUnformatCitations,
        kRemoveCodes,
        kExportEmbeddedLibrary,
        kVenuefit,
        kPreferences,
        kHelp,
    };
    return command >= 0 && command < std::ssize(kByCommand) ? kByCommand[command].value()
                                                            : Quillmark::HotKey();
}

} // namespace QMKeyboardPrefs
