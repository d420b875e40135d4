/*
 * Works out the list of styles with its current entry, and has the host ask again for what its
 * controls show. The ribbon pointer set through SetRibbonUI decides the path: with it, controls
 * are invalidated by their ids; without it, a host that has no ribbon gets its menus and toolbar
 * refreshed directly.
 */
#include "addin/commands/RibbonState.h"

#include "addin/commands/ActiveServer.h"
#include "addin/commands/CommandBars.h"
#include "addin/document/IDocument.h"
#include "addin/document/WordApp.h"
#include "addin/prefs/AddinBuild.h"
#include "foundation/text/Collator.h"
#include "foundation/text/TextCase.h"
#include "wordapi/AddIn.h"

namespace {

constexpr std::size_t kMostStyles = 999;

CBasePtr<Office::IRibbonUI> g_pRibbonUI;

} // namespace

void SetRibbonUI(Office::IRibbonUI* ribbon)
{
    g_pRibbonUI = ribbon;
}

void RefreshOutputStyle()
{
    // The id is the active server's prefix with the list's suffix, so the other server's list
    // isn't asked about. In a ribbon host whose ribbon isn't set yet, nothing happens.
    if (g_pRibbonUI)
        g_pRibbonUI->InvalidateControl(GetActiveServerPrefix().append(Word::kStyleListSuffix));
    else if (!CurrentAddinBuild().hasRibbon && gWordApp)
        RefreshCommandBarStyles();
}

void UpdateRibbonControls()
{
    if (!CurrentAddinBuild().hasRibbon && gWordApp) {
        UpdateMenuItemStates();
        RefreshCommandBarStyles();
    }
    if (!g_pRibbonUI)
        return;
    for (const auto* id :
         {L"QM.CategorizeReferences", L"QM.LiveFormattingDropDown", L"QM.ToggleLiveFormatting"})
        g_pRibbonUI->InvalidateControl(id);
    RefreshOutputStyle();
}

void ShowActiveServerTab()
{
    if (!g_pRibbonUI)
        return;
    for (const auto* id : {L"QM.Tab", L"QMW.Tab"})
        g_pRibbonUI->InvalidateControl(id);
}

std::vector<std::wstring> GetToolbarStyleList()
{
    std::vector<std::wstring> styles = WT::IServer::CreateInstance()->GetStyleList();
    // The cut follows the server's order and comes before the search, so a current style further
    // back is added again: of 1200 styles 999 stay, or 998 and the current one when it isn't among
    // them. Sorting comes last, or the cut would drop the end of the alphabet instead.
    styles.resize(std::min(styles.size(), kMostStyles));
    const std::wstring current = GetCurrentStyle();
    if (!current.empty() && std::ranges::none_of(styles, [&](const auto& style) {
            return Orvane::EqualsIgnoringCase(style, current);
        })) {
        styles.resize(std::min(styles.size(), kMostStyles - 1));
        styles.push_back(current);
    }
    std::ranges::sort(styles,
                      [](const auto& a, const auto& b) { return Collator::Default().compare(a, b) < 0; });
    return styles;
}

std::optional<std::size_t> FindListedStyle(const std::vector<std::wstring>& styles, std::wstring_view style)
{
    // The exact name goes first: of two entries that differ only in case, the one asked for is
    // found even when it is listed second.
    auto found = std::ranges::find(styles, style);
    if (found == styles.end())
        found = std::ranges::find_if(
            styles, [&](const auto& listed) { return Orvane::EqualsIgnoringCase(listed, style); });
    if (found == styles.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - styles.begin());
}

std::wstring GetCurrentStyle()
{
    const WT::DocumentPtr document = WT::IDocument::GetActiveDocument();
    // A document that was formatted without live formatting has a style all the same.
    if (document && (document->settings().IsInkwDocument() || document->settings().HasLayoutSpec()))
        return document->settings().GetLayoutSpec().Style;
    return GetDefaultOutputStyle();
}
