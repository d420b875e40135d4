/*
 * Connects an add-in with the word processor: it finds and loads the right build, runs its macros,
 * chooses styles through it, and answers what it asks through two exported C functions. Those have
 * no object to go by, so g_host leads them to the one host. start() calls the add-in's opening
 * function, which can already call back into dispatch() to load a ribbon or register macros,
 * depending on the host's version. Macros run only between a successful start() and stop().
 */
#include "writer/host/AddInHost.h"

#include "foundation/failure/StatusError.h"
#include "foundation/text/QtText.h"
#include "platform/Folders.h"
#include "wordapi/AddIn.h"
#include "writer/docx/FileError.h"
#include "writer/host/AddInModule.h"

namespace {

Writer::AddInHost* g_host = nullptr;

// The build that an entry of a startup folder is, or links to, with the path to open it by.
std::optional<std::pair<int, std::filesystem::path>> buildAt(const std::filesystem::path& folder,
                                                             const std::filesystem::path& entry)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // A relative link is taken from the folder it lies in, while an absolute one replaces the
    // folder when joined. The name compared below is that of the link's target, so the link itself
    // may have any name.
    const fs::path target = fs::is_symlink(entry, error) ? folder / fs::read_symlink(entry, error) : entry;
    const fs::path real = fs::canonical(target, error);
    // A link that leads nowhere makes canonical fail, and is no build.
    for (const auto& [version, file] : Word::kAddInBuilds)
        if (!error && target.filename() == file)
            return std::pair(version, real);
    return std::nullopt;
}

// The name as it is written, else in any case.
std::optional<int> indexOf(const QStringList& styles, const QString& name)
{
    // The exact name goes first so that "Note" and "note" can both be chosen when both exist.
    auto found = std::ranges::find(styles, name);
    if (found == styles.end())
        found = std::ranges::find_if(
            styles, [&](const QString& style) { return style.compare(name, Qt::CaseInsensitive) == 0; });
    return found == styles.end() ? std::nullopt : std::optional(static_cast<int>(found - styles.begin()));
}

} // namespace

extern "C" short wdCommandDispatch(int command, const char* argument)
{
    return g_host ? g_host->dispatch(command, argument) : Word::kCommandFailed;
}

extern "C" Word::Application* wdGetApplicationObject()
{
    return g_host ? &g_host->processor() : nullptr;
}

namespace Writer {

AddInHost::AddInHost(WordProcessor& processor) : m_processor(processor)
{
    g_host = this;
    QObject::connect(&processor, &WordProcessor::addInRemoved, &m_ribbon, &Ribbon::unload);
    // After the menu has closed.
    QObject::connect(
        &processor.commandBars(), &CommandBarSet::macroChosen, &m_ribbon,
        [this](const std::string& macro) { RunReportingFailures([&] { runMacro(macro); }); },
        Qt::QueuedConnection);
}

AddInHost::~AddInHost()
{
    // While g_host is still set, as the add-in may call the exported functions as it closes.
    stop();
    g_host = nullptr;
}

CPath AddInHost::installedAddIn() const
{
    namespace fs = std::filesystem;
    const int hostVersion = m_processor.majorVersion();
    const fs::path prefix = fs::path(Platform::Folders::programs().toStdString()).parent_path();
    std::pair<int, fs::path> chosen;
    for (const fs::path& folder :
         Word::StartupFolders(prefix, Platform::Folders::applicationData().toStdString(), hostVersion)) {
        std::error_code error;
        // A folder that is missing or can't be read sets the error and is passed over.
        for (auto entry = fs::directory_iterator(folder, error); !error && entry != fs::end(entry);
             entry.increment(error)) {
            const auto build = buildAt(folder, entry->path());
            // The newest build that isn't newer than the host wins: of builds 12, 14 and 16, a
            // host of version 15 gets 14. Between equal builds the earlier folder wins.
            if (build && build->first <= hostVersion && build->first > chosen.first)
                chosen = *build;
        }
    }
    return chosen.second.empty() ? CPath() : CPath(chosen.second.string());
}

void AddInHost::start(const CPath& file)
{
    if (!file.exists())
        return;
    // Set before the add-in is opened, because dispatch() refuses calls while there is no module.
    // The macros are cleared first for the same reason: opening may register new ones.
    m_addIn = std::make_shared<AddInModule>(file);
    m_macros.clear();
    auto* autoOpen = m_addIn->function<Word::AutoOpen>("wdAutoOpen");
    // An add-in without the opening function, or whose function answers 0, stays loaded but
    // doesn't count as running.
    m_running = autoOpen && autoOpen(1) != 0;
}

void AddInHost::stop()
{
    // Cleared before the add-in is called, so that a second stop, even one from within that call,
    // does nothing.
    if (!std::exchange(m_running, false))
        return;
    if (auto* autoRemove = m_addIn->function<Word::AutoRemove>("wdAutoRemove"))
        autoRemove(1);
    m_processor.SetDocumentChangeHandler({});
}

bool AddInHost::hasPendingWork() const
{
    auto* ask = m_running ? m_addIn->function<Word::HasPendingWork>("wdHasPendingWork") : nullptr;
    return ask && ask();
}

// Its other functions take arguments, and must not be called without.
bool AddInHost::hasMacro(const std::string& name) const
{
    // With a ribbon, any function with the macro prefix will do unless the ribbon uses it as a
    // callback; without one, it must have been registered. In both cases the module has to export
    // it.
    return m_running && name.starts_with(Word::kMacroPrefix) && !m_ribbon.callsBack(name) &&
           (hasRibbon() || m_macros.contains(name)) && m_addIn->function<Word::Macro>(name);
}

void AddInHost::runMacro(const std::string& name)
{
    if (!hasMacro(name))
        ThrowFileError(m_running ? "IDS_HOST_NO_SUCH_COMMAND" : "IDS_HOST_NO_ADDIN", name);
    m_addIn->function<Word::Macro>(name)();
}

void AddInHost::chooseStyle(const QString& name)
{
    if (!hasRibbon())
        return chooseToolbarStyle(name);
    const std::optional<RibbonControl> list = m_ribbon.styleList();
    // A missing list counts as an empty one, so nothing is found and the error is thrown; behind
    // that check the list is there.
    const std::optional<int> found = indexOf(list ? list->items() : QStringList(), name);
    if (!found)
        ThrowFileError(m_running ? "IDS_HOST_NO_SUCH_STYLE" : "IDS_HOST_NO_ADDIN", name);
    list->selectItem(*found);
}

// A host without a ribbon lists the styles in a toolbar's combo box, whose items count from 1.
void AddInHost::chooseToolbarStyle(const QString& name)
{
    CommandBarSet& commandBars = m_processor.commandBars();
    for (const CommandBar& bar : commandBars.bars()) {
        for (const std::shared_ptr<CommandBarItem>& item : bar.controls) {
            if (item->kind != CommandBarItem::Kind::ComboBox)
                continue;
            QStringList items;
            for (const std::wstring& text : item->items)
                items << ToQString(text);
            // The first combo box that lists the name is used.
            if (const std::optional<int> found = indexOf(items, name))
                return commandBars.choose(*item, *found + 1);
        }
    }
    ThrowFileError(m_running ? "IDS_HOST_NO_SUCH_STYLE" : "IDS_HOST_NO_ADDIN", name);
}

short AddInHost::dispatch(int command, const char* argument)
{
    if (!argument || !m_addIn)
        return Word::kCommandFailed;
    // Each kind of host takes one command: without a ribbon, registering a macro; with one,
    // loading the ribbon.
    if (command == Word::kRegisterMacroCommand && !hasRibbon())
        return registerMacro(argument);
    if (command != Word::kLoadRibbonCommand || !hasRibbon())
        return Word::kCommandFailed;
    // A failure is reported here and answered as a code, as it must not be thrown into the C code
    // that called.
    return RunReportingFailures([&] { m_ribbon.load(argument, m_addIn, m_processor); })
               ? 0
               : Word::kCommandFailed;
}

// Only a function of the add-in's own can be a macro.
short AddInHost::registerMacro(std::string_view registration)
{
    // The name comes before the '\r' and what the macro does behind it. Without a '\r' the whole
    // text is the name and serves as both. Registering a name again replaces its description.
    const std::size_t end = registration.find('\r');
    const std::string name(registration.substr(0, end));
    if (!name.starts_with(Word::kMacroPrefix) || !m_addIn->function<Word::Macro>(name))
        return Word::kCommandFailed;
    m_macros[name] = end == std::string_view::npos ? name : std::string(registration.substr(end + 1));
    return 0;
}

} // namespace Writer
