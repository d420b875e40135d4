#pragma once

#include "foundation/files/CPath.h"
#include "services/Status.h"

class QWidget;

// What the editors of styles, filters and connections tell the user about their files. `kindKey` names the
// kind of file, as "IDS_STYLE".

// Whether to save a file that lies outside the folders of its kind, where no manager lists it.
bool ConfirmSavingOutsideFolders(const char* kindKey, QWidget* window);
void ReportCannotOpen(const CPath& file, QWidget* window);
// Why: the disk is full, or else the folder can't be written, as far as the user can tell.
void ReportCannotSave(const CPath& file, OVServices::Status why, QWidget* window);
