#pragma once

// Gives a program with windows what they all share: the style, an icon theme that suits the palette, and
// dialogs for alerts and file panels. Call once, after the QApplication has been made.
void SetUpLook();
