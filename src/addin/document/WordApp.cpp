/*
 * Holds the pointer to the running Word application and answers small questions about it; gWordApp
 * must be set before isEditableDocument is called.
 */
#include "addin/document/WordApp.h"

#include "addin/prefs/QMPrefs.h"
#include "citation/IServer.h"

Word::ApplicationPtr gWordApp;

bool isEditableDocument()
{
    const Word::DocumentPtr document = gWordApp->ActiveDocument();
    return document && !document->ReadOnly() && document->ProtectionType() == Word::ProtectionType::None;
}

int GetWordVersion(Word::Application& application)
{
    // Reading stops at the first character that is no digit: "16.0" gives 16.
    return static_cast<int>(std::wcstol(application.Version().c_str(), nullptr, 10));
}

std::wstring GetDefaultOutputStyle()
{
    const std::wstring style = QMPrefs::strDefaultOutputStyle;
    return style.empty() ? WT::IServer::CreateInstance()->GetCurrentStyle() : style;
}
