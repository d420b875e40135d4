#pragma once

#include "citation/IServer.h"

// Which citation server the add-in works with. A stored id that names none means the desktop application.
enum class ServerID { Desktop = 0, Online = 1 };

ServerID GetActiveServerID();
WT::IServer::Factory GetActiveServer();
std::wstring GetActiveServerName();
// With which the ids of its ribbon controls begin: "QM."
std::wstring GetActiveServerPrefix();
// Macro, an unused field, name and purpose, parted by CR. Empty when the server has no such command.
std::wstring LoadActiveServerDescription(int command);
std::wstring LoadServerDescription(ServerID server, int command);
