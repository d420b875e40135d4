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

// The online library's command in place of the desktop application's, so that a key runs the command of
// the library that is cited from; 0 where it has none, which takes the command's key and its row of the
// keyboard settings away. Insert Note is the online library's too, as its ribbon shows.
constexpr std::pair<int, int> kOnlineCommands[] = {
    {3, 17}, {15, 0}, {1, 16}, {4, 0},  {6, 20}, {11, 0}, {32, 33}, {2, 18}, {40, 0},  {41, 0},
    {42, 0}, {43, 0}, {5, 19}, {7, 21}, {8, 22}, {9, 23}, {10, 24}, {12, 0}, {13, 26}, {14, 27}};

int onlineDescriptionOf(int command)
{
    const auto found = std::ranges::find(kOnlineCommands, command, &std::pair<int, int>::first);
    return found == std::end(kOnlineCommands) ? command : found->second;
}

constexpr Server kServers[] = {
    {ServerID::Desktop, CreateServer_QM, L"Quillmark R7", L"QM.", [](int command) { return command; }},
    {ServerID::Online, CreateServer_QMWeb, L"Quillmark", L"QMW.", onlineDescriptionOf},
};

const Server& serverOf(ServerID id)
{
    const auto found = std::ranges::find(kServers, id, &Server::id);
    return found == std::end(kServers) ? kServers[0] : *found;
}

const Server& activeServer()
{
    return serverOf(GetActiveServerID());
}

} // namespace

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
    return LoadServerDescription(activeServer().id, command);
}

std::wstring LoadServerDescription(ServerID server, int command)
{
    const int description = serverOf(server).descriptionOf(command);
    return description != 0 && Common::HasLocalString(std::to_string(description)) ? LoadString(description)
                                                                                   : std::wstring();
}
