// The callbacks that content/addin/Ribbon.xml names. Most pass the question on to the export of Commands.cpp
// that the control's tag leads to, and leave the default when there is none.

#include "addin/Module.h"
#include "addin/commands/ActiveServer.h"
#include "addin/commands/EntryPoint.h"
#include "addin/commands/RibbonState.h"
#include "addin/commands/format/FormatCommands.h"
#include "addin/commands/format/SettingsCommands.h"
#include "addin/document/WordApp.h"
#include "addin/messages/Failures.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"

namespace {

using Office::IRibbonControl;

std::vector<std::wstring> g_ribbonState; // The styles that the list shows, below its first item.

// Item numbers run one ahead of positions in g_ribbonState: item 3 is the style at position 2.
constexpr int kStyleBrowserItem = 0, kFirstStyleItem = 1;

// "Get", the tag "ActiveServer" and "Label" lead to GetActiveServerLabel, else to QMGetActiveServerLabel.
template <class Handler>
Handler* GetEntryPoint(IRibbonControl* control, const std::string& before = {}, const std::string& after = {})
{
    const std::string tag = Common::ToUTF8(control->Tag());
    if (tag.empty())
        return nullptr;
    // The prefix ends in a dot that no export name has, so "QMW." becomes "QMW" and the tag
    // "FindCitations" leads to QMWFindCitations.
    std::string stem = Common::ToUTF8(GetActiveServerPrefix());
    stem.pop_back();
    void* const unprefixed = FindExport(before + tag + after);
    // The cast checks nothing, so Handler must match the signature with which the export was
    // defined.
    return reinterpret_cast<Handler*>(unprefixed ? unprefixed : FindExport(stem + before + tag + after));
}

bool stateOf(IRibbonControl* control, const std::string& aspect, bool fallback)
{
    auto* const handler = GetEntryPoint<bool()>(control, "Get", aspect);
    return handler ? handler() : fallback;
}

bool getText(IRibbonControl* control, const std::string& aspect, std::wstring* text)
{
    auto* const handler = GetEntryPoint<void(std::wstring*)>(control, "Get", aspect);
    return handler && RunGuarded([&] { handler(text); });
}

// Null for the browser item and for an index past the list. The pointer is good only until
// g_ribbonState is next filled.
const std::wstring* styleOfItem(int index)
{
    index -= kFirstStyleItem;
    return index >= 0 && index < std::ssize(g_ribbonState) ? &g_ribbonState[index] : nullptr;
}

} // namespace

extern "C" {

void QMOnLoadRibbon(Office::IRibbonUI* ribbon)
{
    SetRibbonUI(ribbon);
}

void QMGetVisible(IRibbonControl* control, bool* visible)
{
    // The dot in the prefix keeps the two servers' controls apart: an id that begins with "QMW."
    // doesn't begin with "QM.".
    RunGuarded([&] {
        *visible = control->Id().starts_with(GetActiveServerPrefix()) && stateOf(control, "Visible", true);
    });
}

void QMGetButtonEnabled(IRibbonControl* control, bool* enabled)
{
    *enabled = false;
    RunGuarded([&] { *enabled = isEditableDocument() && stateOf(control, "Enabled", true); });
}

void QMGetCheckBoxButtonChecked(IRibbonControl* control, bool* checked)
{
    // With no aspect, the tag "ExcludeYear" leads to GetExcludeYear. Where there is no such
    // export, the value passed in stays.
    RunGuarded([&] { *checked = stateOf(control, "", *checked); });
}

void QMGetLabel(IRibbonControl* control, std::wstring* label)
{
    getText(control, "Label", label);
}

void QMGetButtonScreentip(IRibbonControl* control, std::wstring* text)
{
    // A control without a screentip export shows its label there instead.
    if (!getText(control, "Screentip", text))
        getText(control, "Label", text);
}

void QMOnButtonPressed(IRibbonControl* control)
{
    if (auto* const command = GetEntryPoint<void()>(control)) {
        command();
        UpdateRibbonControls();
    }
}

void QMOnCheckBoxButtonPressed(IRibbonControl* control)
{
    QMOnButtonPressed(control);
}

void QMGetStyleCount(IRibbonControl*, int* count)
{
    // When listing the styles throws, the old list stays, and the count below still agrees with
    // it.
    RunGuarded([] { g_ribbonState = GetToolbarStyleList(); });
    *count = kFirstStyleItem + static_cast<int>(g_ribbonState.size());
}

void QMGetStyleLabel(IRibbonControl*, int index, std::wstring* label)
{
    if (index == kStyleBrowserItem)
        *label = wLocalString("Select Another Style…");
    else if (const std::wstring* style = styleOfItem(index))
        *label = *style;
}

void QMGetSelectedStyle(IRibbonControl*, int* index)
{
    RunGuarded([&] {
        const auto found = FindListedStyle(g_ribbonState, GetCurrentStyle());
        // A current style that isn't listed selects the first style, item 1. An empty list leaves
        // the index alone.
        if (!g_ribbonState.empty())
            *index = kFirstStyleItem + static_cast<int>(found.value_or(0));
    });
}

void QMOnSelectStyle(IRibbonControl*, int index)
{
    // Choosing the style that the document already has formats nothing. An unlisted current style
    // compares unequal to every position, so that even the first style, shown as selected in its
    // place, can be chosen. The name is copied because the pointer leads into g_ribbonState, which
    // QMGetStyleCount replaces.
    CallEntryPoint([&] {
        if (index == kStyleBrowserItem)
            DoSelectStyleDlg();
        else if (const std::wstring* style = styleOfItem(index);
                 style &&
                 FindListedStyle(g_ribbonState, GetCurrentStyle()) != std::size_t(index - kFirstStyleItem))
            DoFormatBibliographyWithStyle(std::wstring(*style));
    });
    UpdateRibbonControls();
}

} // extern "C"
