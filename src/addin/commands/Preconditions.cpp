/*
 * Guards that commands call before their work. A failed check for a document or a server leaves by
 * an exception, so the code after the call can rely on it, while the library check reports a bool
 * that the caller has to test.
 */
#include "addin/commands/Preconditions.h"

#include "addin/commands/SmallCommands.h"
#include "addin/dialogs/CExportMdlDlg.h"
#include "addin/document/WordApp.h"
#include "addin/messages/Failures.h"
#include "addin/messages/InkMessageBox.h"

namespace {

enum class Text { NoActiveDocument = 22033 };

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
    // From the command line nobody can answer Quillmark or run the command again: the run fails.
    if (!gWordApp->IsUserPresent())
        RefuseCommand(wLocalString("IDS_ADDIN_QUILLMARK_BUSY"));
    DoGotoQuillmark();
    throw CUserException();
}

bool ValidateOpenLibraries(WT::IServer& server)
{
    if (!server.GetLibList().empty())
        return true;
    // An empty path means that no library was chosen, and then the server is left as it was.
    const std::wstring path = ChooseExistingLibrary(server.GetDefaultLibraryFolder());
    if (!path.empty())
        server.OpenLibrary(path);
    return !path.empty();
}
