#pragma once

// Gives the items of the context menus that Qt's own controls make, a field's and a text's ("Delete",
// "Select All") and a scroll bar's ("Scroll here", "Top"), an access key each, as those of the program's
// menus have, where Qt gives some none. Call once, after the QApplication has been made: SetUpLook does, as
// the tests' main.
void GiveStandardMenusKeys();
