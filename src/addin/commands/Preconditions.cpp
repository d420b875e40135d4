#include "addin/commands/Preconditions.h"

#include "addin/commands/SmallCommands.h"
#include "addin/messages/Failures.h"
#include "addin/messages/InkMessageBox.h"
#include "foundation/files/FilePanel.h"

namespace {

enum class Text { NoActiveDocument = 22033 };

FilePanelAnswer ChooseExistingLibrary(const std::wstring& folder)
{
    return PresentFilePanel({.title = wLocalString("CHOOSE_LIB_DLG_TITLE"),
                             .folder = folder,
                             .types = {{wLocalString("Libraries"), {L"qmk", L"qmkp", L"qmkx", L"lib"}}}});
}

} // namespace

WT::DocumentPtr ValidateActiveDocument()
{
    const WT::DocumentPtr document = WT::IDocument::GetActiveDocument();
    if (!document)
        RefuseCommand(LoadString(Text::NoActiveDocument));
    return document;
}

void ValidateQuillmark()
{
    if (WT::IServer::CreateInstance()->CanService())
        return;
    DoGotoQuillmark();
    throw CUserException();
}

bool ValidateOpenLibraries(WT::IServer& server)
{
    if (!server.GetLibList().empty())
        return true;
    const FilePanelAnswer chosen = ChooseExistingLibrary(server.GetDefaultLibraryFolder());
    if (chosen)
        server.OpenLibrary(chosen.path().wide());
    return static_cast<bool>(chosen);
}
