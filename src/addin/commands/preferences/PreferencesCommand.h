#pragma once

void DoPreferences();
// The commands, ribbon and names of the citation server that the preferences now name.
void ShowActiveApplicationUI();
// Brings the word processor's key bindings in line with the shortcuts of the preferences.
void BindCommandKeys();
