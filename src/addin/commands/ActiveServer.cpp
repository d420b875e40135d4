#include "addin/commands/ActiveServer.h"

#include "addin/link/WTServer.h"
#include "addin/messages/InkMessageBox.h"
#include "addin/online/QMWebServer.h"
#include "addin/prefs/QMPrefs.h"

namespace {

struct Server {
    ServerID id;
    WT::IServer::Factory factory;
    const wchar_t* name;
    const wchar_t* prefix;
    int (*descriptionOf)(int command); // A string's number.
};

// The online library's command in place of the desktop application's, where it has one: so that a key runs
// the command of the library that is cited from.
constexpr std::pair<int, int> kOnlineCommands[] = {{1, 16}, {2, 18}, {3, 17},  {5, 19},  {6, 20},  {7, 21},
                                                   {8, 22}, {9, 23}, {10, 24}, {13, 26}, {14, 27}, {32, 33}};

int onlineDescriptionOf(int command)
{
    const auto found = std::ranges::find(kOnlineCommands, command, &std::pair<int, int>::first);
    return found == std::end(kOnlineCommands) ? command : found->second;
}

constexpr Server kServers[] = {
    {ServerID::Desktop, CreateServer_QM, L"Quillmark R7", L"QM.", [](int command) { return command; }},
    {ServerID::Online, CreateServer_QMWeb, L"Quillmark online", L"QMW.", onlineDescriptionOf},
};

const Server& activeServer()
{
    const auto found =
        std::ranges::find(kServers, static_cast<ServerID>(QMPrefs::nActiveServer.value()), &Server::id);
    return found == std::end(kServers) ? kServers[0] : *found;
}

} // namespace

ServerID GetActiveServerID()
{
    return activeServer().id;
}

WT::IServer::Factory GetActiveServer()
{
    return activeServer().factory;
}

std::wstring GetActiveServerName()
{
    return activeServer().name;
}

std::wstring GetActiveServerPrefix()
{
    return activeServer().prefix;
}

std::wstring LoadActiveServerDescription(int command)
{
    const int description = activeServer().descriptionOf(command);
    return Common::HasLocalString(std::to_string(description)) ? LoadString(description) : std::wstring();
}
