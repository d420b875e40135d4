#pragma once

#include "addin/document/IDocument.h"
#include "citation/IServer.h"

#include <functional>

// Asks the server to format the document's citations, and returns before the result comes (see
// FormatResultQueue). Throws CUserException when the user cancels.
void FormatBibliography(const WT::DocumentPtr& document, WT::LayoutSpec layout);

enum class ScanFirst : bool { No, Yes };
enum class WithFigures : bool { No, Yes };

// The same under a progress meter, after turning temporary citations into fields and followed by laying out
// the figures, if so asked. False when the user cancelled.
bool DoScanFormat(const WT::DocumentPtr& document, const WT::LayoutSpec& layout, ScanFirst scanFirst,
                  WithFigures withFigures);
// The same after changing the document's settings for it, as its style: the change, the format and its result
// are one undo step, which waits for the result, so that one Undo gives back the settings with the text.
bool DoScanFormatChanging(const WT::DocumentPtr& document, const std::function<void()>& change,
                          ScanFirst scanFirst, WithFigures withFigures);
// After an insertion: formats at once if live formatting is on, and has the document looked after.
void TriggerLiveFormatting(const WT::DocumentPtr& document);

// When the server doesn't know the layout's style, the user is told and asked for other settings.
// Cancelling that ends the command.
void ValidateLayoutStyle(WT::IServer& server, const WT::DocumentPtr& document, WT::LayoutSpec& layout);
