#pragma once

class QPushButton;

// Makes the button the one that Return presses in its dialog, whether or not it is in the dialog yet: a
// dialog knows only of a default set while the button was in it, and else, as it shows, makes the first
// button that can take the focus its default.
void MakeDefaultButton(QPushButton& button);
