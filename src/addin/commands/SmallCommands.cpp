#include "addin/commands/SmallCommands.h"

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

void DoPromo()
{
    WT::IServer::CreateInstance()->Help(kPromotionTopic);
}
