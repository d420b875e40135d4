#pragma once

#include "foundation/files/CPath.h"

class QWidget;

// What the editors of styles, filters and connections tell the user about their files. `kindKey` names the
// kind of file, as "IDS_STYLE".

// Whether to save a file that lies outside the folders of its kind, where no manager lists it.
bool ConfirmSavingOutsideFolders(const char* kindKey, QWidget* window);
void ReportCannotOpen(const CPath& file, QWidget* window);
void ReportCannotSave(const CPath& file, QWidget* window);
