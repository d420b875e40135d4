#pragma once

#include "wordapi/Ribbon.h"

#include <optional>

// The ribbon that the word processor has made of the add-in's template; null lets go of it.
void SetRibbonUI(Office::IRibbonUI* ribbon);

// These have it ask again: for the list of styles, and for the state of the switches.
void RefreshOutputStyle();
void UpdateRibbonControls();
// The tab of the active server shows, the other hides.
void ShowActiveServerTab();

// The server's favourites and the current style, sorted.
std::vector<std::wstring> GetToolbarStyleList();
// Where a list of those shows the style: the entry of that name, else the one differing only in case (the
// list doesn't add a document's style twice for that), else none.
std::optional<std::size_t> FindListedStyle(const std::vector<std::wstring>& styles, std::wstring_view style);
// The active document's, else the default one.
std::wstring GetCurrentStyle();
