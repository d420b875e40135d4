/*
 * Declares the formatting commands and the getters that tell whether their toggles are on.
 */
#pragma once

#include <string>

// Update Citations and Bibliography.
void DoFormatBibliography();
void DoFormatBibliographyWithStyle(const std::wstring& style);

void DoQMToggleCategorizeReferences();
bool DoQMGetToggleCategorizeReferences();

void DoQMToggleLiveFormatting();
bool DoQMGetLiveFormatting();
