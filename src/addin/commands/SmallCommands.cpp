/*
 * Short commands that mostly hand over to the server of the running command, which
 * WT::IServer::CreateInstance makes; the journal matching reads the active document instead.
 */
#include "addin/commands/SmallCommands.h"

#include "addin/document/CMDLSinkImp.h"
#include "addin/messages/Failures.h"
#include "addin/messages/InkMessageBox.h"
#include "addin/online/CVenuefit.h"
#include "citation/IServer.h"

namespace {

constexpr int kHelpTopic = 6060;
constexpr int kPromotionTopic = 6061;

} // namespace

void DoGotoQuillmark()
{
    WT::IServer::CreateInstance()->ActivateApp();
}

void DoHelp()
{
    WT::IServer::CreateInstance()->Help(kHelpTopic);
}

void DoVenuefit()
{
    const WT::DocumentPtr document = WT::IDocument::GetActiveDocument();
    if (!document)
        throw CUserException();
    const std::vector<WT::Citation> citations = GetEmbeddedCitations(*document);
    // A document without citations is refused here, before the matching is set up. One that isn't
    // there at all ends the command just above, with no text of its own.
    if (citations.empty())
        RefuseCommand(LoadString(22064));
    CVenuefit venuefit;
    venuefit.m_title = document->GetDocName();
    venuefit.DoVenuefit(citations);
}

void DoPromo()
{
    WT::IServer::CreateInstance()->Help(kPromotionTopic);
}
