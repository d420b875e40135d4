/*
 * Keeps a document's settings in its variables and fills in defaults where nothing is stored. The
 * layout and the live format settings also have parsed copies, m_layout and m_liveFormat, which
 * are dropped when their variable has changed behind them. Updates write the variable first and
 * then the copy. A missing layout is made up from the default style, the existing bibliography or
 * a template's placeholder; missing live format settings come from the user's preferences.
 */
#include "addin/document/StoredSettings.h"

#include "addin/document/Fields.h"
#include "addin/document/ReferenceLists.h"
#include "addin/document/WordApp.h"
#include "addin/prefs/QMPrefs.h"
#include "citation/IServer.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/Utf8.h"

namespace WT {

namespace {

constexpr int kSmallestFont = 2;
constexpr int kLargestFont = 72;
constexpr int kTwipsInPoint = 20;
// 11520 twips: eight inches of 72 points each.
constexpr int kWidestIndent = 8 * 72 * kTwipsInPoint;

constinit Common::CPrefString gLayoutDefaults{"DefaultLayout"};

// "Author Style (Cover).dotx" asks for "Author Style".
std::wstring styleNameOfTemplate(std::wstring name)
{
    constexpr std::wstring_view kExtension = L".dot";
    if (name.size() > kExtension.size() && Orvane::ToLower(name).ends_with(kExtension))
        name.resize(name.size() - kExtension.size());
    return name.substr(0, name.find(L" ("));
}

// The layout's spacings go up in half lines.
int spacingChoice(float points, int halfLinesOfFirst, int last)
{
    // Counts half lines and drops any fraction. As line spacing, 24 points are 2 lines or 4 half
    // lines, and less 2 that is choice 2; 36 points would give 4, beyond the last choice, and so
    // fall back to 0.
    const int choice = static_cast<int>(2 * Word::PointsToLines(points)) - halfLinesOfFirst;
    return choice >= 0 && choice <= last ? choice : 0;
}

void followPlaceholder(LayoutSpec& layout, const Word::ParagraphFormatPtr& format)
{
    layout.ReflistTitle = {};
    layout.StartingRefnum = 1;
    layout.HangingIndent = static_cast<int>(format->LeftIndent()) * kTwipsInPoint;
    // The word processor counts the first line from the left indent, hence the sum: a left indent
    // of 36 points and a first line of -36 become 720 and 0 twips.
    layout.FirstLineIndent =
        static_cast<int>(format->FirstLineIndent()) * kTwipsInPoint + layout.HangingIndent;
    layout.LineSpacing = spacingChoice(format->LineSpacing(), 2, 2);
    layout.SpaceAfter = spacingChoice(format->SpaceAfter(), 1, 3);
}

} // namespace

// The names are stored in documents, so changing one loses what they hold under it.
StoredSettings::StoredSettings(const Word::DocumentPtr& document, ReferenceLists& lists)
    : libraryKeyMap(document, L"QM.Libraries"),
      defaultReferenceGroups(document, L"QM.DefaultReferenceGroups"),
      defaultCategoryHeadingStyles(document, L"QM.CategoryHeadingStyles"),
      customReferenceGroups(document, L"QM.ReferenceGroups"),
      notesMadeForCitations(document, L"QM.CitingNotes"),
      m_document(document),
      m_lists(lists),
      m_layoutVariable(document, L"QM.Layout"),
      m_liveFormatVariable(document, L"QM.LiveFormat")
{
}

LayoutSpec StoredSettings::GetLayoutSpec()
{
    if (m_layout && !m_layoutVariable.IsUnchanged())
        m_layout.reset();
    LayoutSpec layout = m_layout.value_or(LayoutSpec());
    if (!m_layout && HasLayoutSpec() && LoadXML(m_layoutVariable.GetValue(), layout))
        m_layout = layout;
    // Defaults filled in here aren't kept in m_layout, so they follow the document until a layout
    // is stored.
    if (!m_layout || layout.FontSize < kSmallestFont)
        completeLayout(layout);
    // The limits apply to the answer, not to the copy in m_layout: a size of 100 is given as 72.
    layout.FontSize = std::clamp(layout.FontSize, kSmallestFont, kLargestFont);
    layout.HangingIndent = std::clamp(layout.HangingIndent, -kWidestIndent, kWidestIndent);
    layout.FirstLineIndent = std::clamp(layout.FirstLineIndent, 0, kWidestIndent);
    return layout;
}

void StoredSettings::completeLayout(LayoutSpec& layout)
{
    layout.Style = GetDefaultOutputStyle();
    if (LayoutDefaultsSpec defaults; LoadXML(gLayoutDefaults.utf8(), defaults))
        layout.ReflistTitle = defaults.ReflistTitle;

    // A list made at the end of the text is set as text, whatever closes it, such as a heading.
    Word::StylePtr style = m_document->Styles()->Item(Word::BuiltinStyle::Normal);
    if (const std::optional<WTReferenceListImp> list = m_lists.FindReferenceList()) {
        style = StartOf(list->GetField()->Code())->Style();
    } else if (const Word::RangePtr placeholder = m_lists.GetReferenceListPlaceholderRange()) {
        style = placeholder->Style();
        // The template's name replaces the default style only if the server accepts it.
        if (const std::wstring name = styleNameOfTemplate(m_document->AttachedTemplateName());
            IServer::CreateInstance()->ValidateStyle(name))
            layout.Style = name;
        // Comes after the defaults because it clears the title taken from them.
        followPlaceholder(layout, placeholder->ParagraphFormat());
    }
    const Word::FontPtr font = style->Font();
    layout.FontName = font->Name();
    layout.FontSize = static_cast<int>(font->Size());
}

void StoredSettings::UpdateLayoutSpec(const LayoutSpec& layout)
{
    m_layoutVariable.SetValue(StoreXML(layout, GetActiveServerID() == ServerID::Desktop));
    m_layout = layout;
    // The title alone is passed on, as the default for documents without a layout of their own.
    gLayoutDefaults = Common::UTF8ToWide(StoreXML(LayoutDefaultsSpec{layout.ReflistTitle}));
}

LiveFormatSpec StoredSettings::GetLiveFormatSpec()
{
    if (m_liveFormat && !m_liveFormatVariable.IsUnchanged())
        m_liveFormat.reset();
    if (LiveFormatSpec stored;
        !m_liveFormat && IsInkwDocument() && LoadXML(m_liveFormatVariable.GetValue(), stored))
        m_liveFormat = stored;
    if (m_liveFormat)
        return *m_liveFormat;
    // Not kept in m_liveFormat, so changed preferences show at the next call.
    return {QMPrefs::bEnableLiveFormatting, QMPrefs::bScanUnformatted, QMPrefs::bScanChanges};
}

void StoredSettings::UpdateLiveFormatSpec(const LiveFormatSpec& liveFormat)
{
    m_liveFormatVariable.SetValue(StoreXML(liveFormat));
    m_liveFormat = liveFormat;
}

void StoredSettings::SetInkwDocument()
{
    // Writes down the settings in force, after which changed preferences no longer reach this
    // document.
    if (!IsInkwDocument())
        UpdateLiveFormatSpec(GetLiveFormatSpec());
}

bool StoredSettings::LiveFormattingEnabled()
{
    const LiveFormatSpec liveFormat = GetLiveFormatSpec();
    return liveFormat.Enabled && !liveFormat.Suspended;
}

void StoredSettings::RemoveAll()
{
    libraryKeyMap.Remove();
    defaultReferenceGroups.Remove();
    defaultCategoryHeadingStyles.Remove();
    customReferenceGroups.Remove();
    for (DocumentVariable* const variable :
         {&m_layoutVariable, &m_liveFormatVariable, &notesMadeForCitations}) {
        if (variable->Exists())
            variable->Delete();
    }
    // Delete notes the empty text as known, so IsUnchanged would hold true and the old copies
    // would still be given out if they stayed.
    m_layout.reset();
    m_liveFormat.reset();
}

bool StoredSettings::scansFor(bool scan)
{
    return scan && GetActiveServerID() != ServerID::Online && LiveFormattingEnabled();
}

void StoredSettings::setSuspended(bool suspended)
{
    LiveFormatSpec liveFormat = GetLiveFormatSpec();
    // Written only when the flag changes, since a write alters the document.
    if (std::exchange(liveFormat.Suspended, suspended) != suspended)
        UpdateLiveFormatSpec(liveFormat);
}

} // namespace WT
