#pragma once

void DoPreferences();
// Brings the word processor's key bindings in line with the shortcuts of the preferences.
void BindCommandKeys();
