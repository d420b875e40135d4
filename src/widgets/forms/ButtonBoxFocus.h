#pragma once

// Lets Tab reach every button of every button box of the program, in the order that the box lays them out,
// as they stand from the left, whenever the box shows and again whenever buttons come or go. Qt makes one of
// the box's buttons, as the first that accepts or acts, its focus proxy, so that Tab into the box went to
// that button and on from it, past the buttons before it in the box's order, as a Cancel and a Help made
// before the buttons added to it. Call once, after the QApplication has been made: SetUpLook does, as the
// tests' main.
void LetTabReachEveryButton();
