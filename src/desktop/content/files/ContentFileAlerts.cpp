/*
 * Words the questions and errors about content files and presents them over the given window; only
 * the question returns an answer.
 */
#include "desktop/content/files/ContentFileAlerts.h"

#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"

bool ConfirmSavingOutsideFolders(const char* kindKey, QWidget* window)
{
    const std::wstring kind = wLocalString(kindKey);
    const Alert question{.kind = Alert::Kind::Warning,
                         .text = wLocalString("IDS_SAVING_OUTSIDE_FOLDER", kind, kind),
                         .buttons = {wLocalString("Cancel"), wLocalString("OK")},
                         .parent = window};
    // Buttons count from 0 in the order above, so Cancel gives false and OK true.
    return PresentAlert(question).button != 0;
}

void ReportCannotOpen(const CPath& file, QWidget* window)
{
    // Only the file's name is shown, without its folder.
    PresentError(wLocalString("IDS_CANNOT_OPEN_CONTENT_FILE", file.get_item(CPath::item_name).wide()),
                 window);
}

void ReportCannotSave(const CPath& file, OVServices::Status why, QWidget* window)
{
    // A full disk has a text of its own; every other status shares the general one.
    const char* key = why == OVServices::Status::DiskFull ? "IDS_CANNOT_SAVE_CONTENT_FILE_DISK_FULL"
                                                          : "IDS_CANNOT_SAVE_CONTENT_FILE";
    PresentError(wLocalString(key, file.get_item(CPath::item_name).wide()), window);
}
