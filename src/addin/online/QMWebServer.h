#pragma once

#include "citation/IServer.h"

class CSoapException;

// The online library as citation server. The client is made only when a call first needs the service.
CBasePtr<WT::IServer> CreateServer_QMWeb();
// The groups that others share with the user's online account, whichever server is active.
CBasePtr<WT::IRecordSet> SearchOnlineSharedGroups(const WT::SearchSpec& spec, WT::IMDLSink* sink);

// The query as the service reads it: each term required, with "*" after each but a quoted one when asked.
// Terms that begin with "#" are left out.
std::string MakeQMWebQuery(std::wstring_view query, bool wildcards);

// For the user. Code 10000 has no message: it is the user's own cancel.
std::wstring TranslateErrorMessage(const CSoapException& failure);

// The favourite online styles, with nine defaults when none were kept.
std::vector<std::wstring> QMWebGetClientFavoriteStyles();
void QMWebSetClientFavoriteStyles(const std::vector<std::wstring>& names);
void QMWebAddToClientFavoriteStyles(const std::wstring& name);
