#pragma once

#include "citation/IServer.h"

// The desktop application as citation server. It has no state: all servers share one link. The results of
// FormatBibliography, and the calls to a document sink, come in through InkwAEHandler.
CBasePtr<WT::IServer> CreateServer_QM();
