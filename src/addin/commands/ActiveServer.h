#pragma once

#include "addin/prefs/QMPrefs.h"
#include "citation/IServer.h"

WT::IServer::Factory GetActiveServer();
std::wstring GetActiveServerName();
// With which the ids of its ribbon controls begin: "QM."
std::wstring GetActiveServerPrefix();
// Macro, an unused field, name and purpose, parted by CR. Empty when the server has no such command.
std::wstring LoadActiveServerDescription(int command);
std::wstring LoadServerDescription(ServerID server, int command);
