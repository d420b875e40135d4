#pragma once

#include "addin/document/IDocument.h"

// Configure Bibliography, for the active document or any other that the user picks there.
void DoShowBibliographySettingsDlg();
// The same for this document alone.
void ConfigureBibliographyOf(const WT::DocumentPtr& document);
// Only the dialog, starting from `layout`, and the storing. Throws CUserException when the user cancels.
WT::LayoutSpec DoBibliographySetupDlg(const WT::DocumentPtr& document, const WT::LayoutSpec& layout);

// Formats the active document in a style that the user picks from all that the server has.
void DoSelectStyleDlg();
void DoQMConfigureReferenceCategoriesDlg();
void DoQMConfigureLiveFormattingDlg();
