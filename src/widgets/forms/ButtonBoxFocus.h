#pragma once

class QDialogButtonBox;

// Lets Tab reach every button of the box, once its buttons are all in it, from the left as the box shows
// them. Qt makes one of the box's buttons, as the first that accepts or acts, its focus proxy, so that Tab
// into the box goes to that button and on from it, past the buttons before it in the box's order, as a Cancel
// and a Help made before the buttons added to it.
void LetTabReachEveryButton(QDialogButtonBox& box);
