#include "writer/host/AddInHost.h"

#include "foundation/failure/StatusError.h"
#include "platform/Folders.h"
#include "wordapi/AddIn.h"
#include "writer/docx/FileError.h"
#include "writer/host/AddInModule.h"

namespace {

Writer::AddInHost* g_host = nullptr;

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
}

AddInHost::~AddInHost()
{
    stop();
    g_host = nullptr;
}

CPath AddInHost::installedAddIn()
{
    return CPath(Platform::Folders::modules()) / std::string(Word::kAddInFileName);
}

void AddInHost::start(const CPath& file)
{
    if (!file.exists())
        return;
    m_addIn = std::make_shared<AddInModule>(file);
    auto* autoOpen = m_addIn->function<Word::AutoOpen>("wdAutoOpen");
    m_running = autoOpen && autoOpen(1) != 0;
}

void AddInHost::stop()
{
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
    return m_running && name.starts_with(Word::kMacroPrefix) && !m_ribbon.callsBack(name) &&
           m_addIn->function<Word::Macro>(name);
}

void AddInHost::runMacro(const std::string& name)
{
    if (!hasMacro(name))
        ThrowFileError(m_running ? "IDS_HOST_NO_SUCH_COMMAND" : "IDS_HOST_NO_ADDIN", name);
    m_addIn->function<Word::Macro>(name)();
}

void AddInHost::chooseStyle(const QString& name)
{
    const std::optional<RibbonControl> list = m_ribbon.styleList();
    const QStringList styles = list ? list->items() : QStringList();
    auto found = std::ranges::find(styles, name);
    if (found == styles.end())
        found = std::ranges::find_if(
            styles, [&](const QString& style) { return style.compare(name, Qt::CaseInsensitive) == 0; });
    if (found == styles.end())
        ThrowFileError(m_running ? "IDS_HOST_NO_SUCH_STYLE" : "IDS_HOST_NO_ADDIN", name);
    list->selectItem(static_cast<int>(found - styles.begin()));
}

short AddInHost::dispatch(int command, const char* argument)
{
    if (command != Word::kLoadRibbonCommand || !argument || !m_addIn)
        return Word::kCommandFailed;
    return RunReportingFailures([&] { m_ribbon.load(argument, m_addIn, m_processor); })
               ? 0
               : Word::kCommandFailed;
}

} // namespace Writer
