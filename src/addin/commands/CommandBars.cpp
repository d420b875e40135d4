#include "addin/commands/CommandBars.h"

#include "addin/commands/ActiveServer.h"
#include "addin/commands/RibbonState.h"
#include "addin/commands/citations/SelectedCitations.h"
#include "addin/commands/format/FormatCommands.h"
#include "addin/commands/format/SettingsCommands.h"
#include "addin/commands/preferences/PreferencesCommand.h"
#include "addin/document/WordApp.h"
#include "addin/link/WTServer.h"
#include "addin/messages/Failures.h"
#include "addin/messages/InkMessageBox.h"
#include "addin/prefs/AddinBuild.h"
#include "addin/prefs/QMPrefs.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/text/QtText.h"
#include "platform/Folders.h"
#include "wordapi/Application.h"

#include <QDir>

namespace {

using Office::CommandBarControlPtr;

// Each server's template, by its id.
struct ServerTemplate {
    ServerID server;
    const wchar_t* fileName;
};

constexpr ServerTemplate kTemplates[] = {
    {ServerID::Desktop, L"Quillmark Inkw Commands.dotm"},
    {ServerID::Online, L"Quillmark Online Inkw Commands.dotm"},
};

constexpr std::wstring_view kStyleList = L"Quillmark.Toolbar.OutputStyles";
constexpr std::wstring_view kEditCitationsMenu = L"&Edit Citation(s)";
constexpr int kStyleBrowserPosition = 1;

enum class Text { LiveOn = 26000, LiveOff = 26001, TurnLiveOff = 26006, TurnLiveOn = 26007 };

bool g_bTemplateInstalled = false;
// What the toolbar's list of output styles holds after its first item, as it was last filled.
std::vector<std::wstring> g_cachedToolbarStyles;

CPath templateFolder()
{
    const QString folder = Platform::Folders::applicationData() + "/Quillmark";
    QDir().mkpath(folder);
    return CPath(folder);
}

std::wstring templatePath(const ServerTemplate& entry)
{
    return (templateFolder() / std::wstring(entry.fileName)).wide();
}

const ServerTemplate* activeTemplate()
{
    const auto found = std::ranges::find(kTemplates, GetActiveServerID(), &ServerTemplate::server);
    return found == std::end(kTemplates) ? nullptr : found;
}

bool isListedAndInstalled(const ServerTemplate& entry)
{
    const Word::AddInPtr listed = gWordApp->AddIns()->Item(templatePath(entry));
    return listed && listed->Installed();
}

// Takes an earlier version's template out of the list and the folder.
void deleteTemplateFromFolder(const std::wstring& path)
{
    RunGuarded([&] {
        if (const Word::AddInPtr listed = gWordApp->AddIns()->Item(path))
            listed->Delete();
        CFileUtils::remove(CPath(path));
    });
}

bool installTemplates()
{
    if (g_bTemplateInstalled)
        return false;
    try {
        const CPath resources(Platform::Folders::resources() + "/addin");
        for (const ServerTemplate& entry : kTemplates) {
            const CPath shipped = resources / std::wstring(entry.fileName);
            if (!shipped.exists())
                deleteTemplateFromFolder(templatePath(entry));
            else if (!CFileUtils::copy(shipped, CPath(templatePath(entry)), true))
                break;
        }
        for (const ServerTemplate& entry : kTemplates) {
            if (CPath(templatePath(entry)).exists() && !gWordApp->AddIns()->Item(templatePath(entry)))
                gWordApp->AddIns()->Add(templatePath(entry), false);
        }
    } catch (const std::exception&) {
        return false; // Tried again at the next document change.
    }
    g_bTemplateInstalled = true;
    return true;
}

bool isListed(const ServerTemplate& entry)
{
    return gWordApp->AddIns()->Item(templatePath(entry)) != nullptr;
}

// Exactly one set of menus shows: the active server's, or, where its template is missing from the host's
// list, as when it couldn't be copied, the first listed server's, which becomes the active one.
void showActiveApplicationUI()
{
    if (const ServerTemplate* active = activeTemplate(); !active || !isListed(*active)) {
        if (const auto listed = std::ranges::find_if(kTemplates, isListed); listed != std::end(kTemplates))
            QMPrefs::nActiveServer = static_cast<int>(listed->server);
    }
    const ServerTemplate* active = activeTemplate();
    theApp.SetAppName(GetActiveServerName());
    WT::IServer::CreateInstance = GetActiveServer();
    for (const ServerTemplate& entry : kTemplates) {
        if (const Word::AddInPtr listed = gWordApp->AddIns()->Item(templatePath(entry)))
            listed->SetInstalled(&entry == active);
    }
    // So that the keys run the commands of the server whose menus show.
    if (active && isListed(*active) && CurrentAddinBuild().bindsKeysWithMenus && gWordApp->IsUserPresent())
        BindCommandKeys();
    RefreshOutputStyle();
    UpdateMenuItemStates();
}

bool hasActiveDocument()
{
    return gWordApp->ActiveDocument() != nullptr;
}

void updateToggleCategorizeReferences(const CommandBarControlPtr& button)
{
    button->SetState(hasActiveDocument() && DoQMGetToggleCategorizeReferences());
    button->SetEnabled(hasActiveDocument());
}

void updateEnabled(const CommandBarControlPtr& button)
{
    button->SetEnabled(hasActiveDocument());
}

void updateLiveFormattingHeader(const CommandBarControlPtr& button)
{
    button->SetCaption(
        LoadString(hasActiveDocument() && DoQMGetLiveFormatting() ? Text::LiveOn : Text::LiveOff));
}

void updateToggleLiveFormatting(const CommandBarControlPtr& button)
{
    button->SetCaption(
        LoadString(hasActiveDocument() && DoQMGetLiveFormatting() ? Text::TurnLiveOff : Text::TurnLiveOn));
    button->SetEnabled(hasActiveDocument());
}

// The six switches that the menu and the bibliography button both have, by the ends of their tags.
constexpr std::pair<std::wstring_view, void (*)(const CommandBarControlPtr&)> kSwitches[] = {
    {L"CategorizeReferencesHeader", [](const CommandBarControlPtr&) {}},
    {L"ToggleCategorizeReferences", updateToggleCategorizeReferences},
    {L"ConfigureReferenceCategoriesDlg", updateEnabled},
    {L"LiveFormattingHeader", updateLiveFormattingHeader},
    {L"ToggleLiveFormatting", updateToggleLiveFormatting},
    {L"ConfigureLiveFormattingDlg", updateEnabled},
};

void updateCommandBar(std::wstring_view tag, std::wstring_view prefix)
{
    const CommandBarControlPtr popup = gWordApp->CommandBars()->FindControl(tag);
    if (!popup || popup->Type() != Office::ControlType::Popup)
        return;
    const std::vector<CommandBarControlPtr> controls = popup->Controls();
    for (const auto& [ending, update] : kSwitches) {
        const std::wstring wanted = std::wstring(prefix).append(ending);
        const auto found =
            std::ranges::find_if(controls, [&](const auto& control) { return control->Tag() == wanted; });
        try {
            if (found != controls.end() && (*found)->Type() == Office::ControlType::Button)
                update(*found);
        } catch (const std::exception&) {
            // Only this switch stays as it was.
        }
    }
}

// The online library's submenu: exclude the author, exclude the year.
void updateOnlineSubmenu(const std::vector<CommandBarControlPtr>& items,
                         const std::vector<WT::Citation>& selected)
{
    const bool single = selected.size() == 1;
    for (const CommandBarControlPtr& item : items) {
        item->SetState(false);
        item->SetEnabled(single);
    }
    if (single && items.size() >= 2) {
        items[0]->SetState(selected.front().ExcludeAuth);
        items[1]->SetState(selected.front().ExcludeYear);
    }
}

// In the order of the submenu: the desktop application's six formats.
void updateEditCitationsSubmenu(const CommandBarControlPtr& menu)
{
    const std::vector<CommandBarControlPtr> items = menu->Controls();
    const WT::DocumentPtr document = WT::IDocument::GetActiveDocument();
    const std::vector<WT::Citation> selected =
        document ? GetSelectedFormattedCitations(*document) : std::vector<WT::Citation>();
    if (GetActiveServerID() == ServerID::Online)
        return updateOnlineSubmenu(items, selected);
    const bool single = selected.size() == 1;
    // Every check mark goes first, the sixth too, so that none is left from another citation.
    for (std::size_t index = 0; index < items.size(); ++index) {
        items[index]->SetState(false);
        if (index < 5)
            items[index]->SetEnabled(single);
    }
    if (!single || items.size() < 6)
        return;
    const WT::Citation& citation = selected.front();
    const bool marks[] = {
        !citation.ExcludeAuth && !citation.ExcludeYear && !citation.AuthorYear && !citation.Hidden,
        citation.AuthorYear,
        citation.ExcludeAuth && !citation.ExcludeYear,
        citation.ExcludeYear && !citation.ExcludeAuth,
        citation.ExcludeAuth && citation.ExcludeYear,
        citation.Hidden,
    };
    for (std::size_t index = 0; index < std::size(marks); ++index)
        items[index]->SetState(marks[index]);
}

Office::CommandBarControlPtr styleBox()
{
    const CommandBarControlPtr box = gWordApp->CommandBars()->FindControl(kStyleList);
    return box && box->Type() == Office::ControlType::ComboBox ? box : nullptr;
}

void selectDocumentStyle(const CommandBarControlPtr& box)
{
    const auto current = FindListedStyle(g_cachedToolbarStyles, GetCurrentStyle());
    box->SetListIndex(current ? static_cast<int>(*current) + kStyleBrowserPosition + 1 : 0);
}

} // namespace

void DoInitToolbars()
{
    if (installTemplates())
        showActiveApplicationUI();
}

void EndToolbars()
{
    g_bTemplateInstalled = false;
}

void ShowActiveServerCommandBars()
{
    if (g_bTemplateInstalled)
        showActiveApplicationUI();
}

void UpdateMenuItemStates()
{
    const ServerTemplate* active = activeTemplate();
    if (GetActiveServer() != CreateServer_QM || !active || !isListedAndInstalled(*active))
        return;
    try {
        updateCommandBar(L"Quillmark.MenuBar.QuillmarkMenu", L"Quillmark.Menu.");
        updateCommandBar(L"Quillmark.Toolbar.BibliographyMenuButton", L"Quillmark.BibliographyMenuButton.");
    } catch (const std::exception&) {
        // The menus stay as they were.
    }
}

// For either server: the online library's toolbar has the box too, and its command formats in the style
// chosen.
void RefreshCommandBarStyles()
{
    g_cachedToolbarStyles.clear();
    const ServerTemplate* active = activeTemplate();
    if (!active || !isListedAndInstalled(*active))
        return;
    const CommandBarControlPtr box = styleBox();
    if (!box)
        return;
    box->Clear();
    box->AddItem(wLocalString("Select Another Style…"));
    g_cachedToolbarStyles = GetToolbarStyleList();
    for (const std::wstring& style : g_cachedToolbarStyles)
        box->AddItem(style);
    selectDocumentStyle(box);
}

void ShowDocumentStyle() noexcept
{
    try {
        if (const CommandBarControlPtr box = gWordApp ? styleBox() : nullptr;
            box && !g_cachedToolbarStyles.empty())
            selectDocumentStyle(box);
    } catch (const std::exception&) {
        // The box stays as it is.
    }
}

void DoChangeOutputStyle()
{
    const CommandBarControlPtr box = styleBox();
    if (!box || box->ListIndex() == 0)
        return;
    if (box->ListIndex() == kStyleBrowserPosition)
        DoSelectStyleDlg(); // It formats with the style chosen there, if any.
    else                    // The style already chosen formats the document again, unlike the ribbon's list.
        DoFormatBibliographyWithStyle(box->Text());
    RefreshOutputStyle();
}

void OnPopupOpening(const CommandBarControlPtr& popup)
{
    try {
        if (popup->Caption() == kEditCitationsMenu)
            updateEditCitationsSubmenu(popup);
    } catch (const std::exception&) {
        // The submenu opens as it is.
    }
}
