#pragma once

class QDialogButtonBox;

// Lets Tab reach every button of the box, once its buttons are all in it. Qt makes the box's first button
// that accepts or acts its focus proxy, so that Tab into the box goes to that button and on from it, past the
// buttons made before it, as a Cancel and a Help given to the box before the buttons added to it, and stops
// at a proxy that is off.
void LetTabReachEveryButton(QDialogButtonBox& box);
