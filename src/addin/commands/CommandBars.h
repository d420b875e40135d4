#pragma once

#include "wordapi/CommandBars.h"

// The add-in's menus and toolbar in a host without a ribbon. They come with its Word templates, which the
// first document change copies to the user's data folder and puts in the host's list of add-ins, the active
// server's installed and the others not. Hosts with a ribbon have none of this.

// Installs the templates once for each run of the host, then shows the active server's.
void DoInitToolbars();
// A later start installs them again.
void EndToolbars();
// Once they are installed: the active server's menus in place of the other's, as after it was changed.
void ShowActiveServerCommandBars();
// The states, captions and check marks of the menu's and the bibliography button's switches.
void UpdateMenuItemStates();
// Refills the toolbar's list of output styles.
void RefreshCommandBarStyles();
// The command of the toolbar's list of output styles.
void DoChangeOutputStyle();
// Shows the document's style in that list again, as it was filled, when a choice there wasn't applied: in a
// document that can't be changed, while another command runs, or after a failure.
void ShowDocumentStyle() noexcept;
// Before the citation-formatting submenu opens.
void OnPopupOpening(const Office::CommandBarControlPtr& popup);
