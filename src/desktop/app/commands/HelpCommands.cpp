/*
 * Connects the Help menu to the help book and to a table of web pages. Each table row yields one
 * command, whose handler opens the row's address and whose state depends on whether there is a
 * page for it. A new page therefore needs only a new row.
 */
#include "desktop/app/commands/HelpCommands.h"

#include "desktop/app/commands/WebPages.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/commands/CommandTarget.h"

namespace {

constexpr Command kHelpContents{"help.contents", "Quillmark &Help", "", "help-contents"};

// The rows have static storage, which the handlers rely on: they keep references to them long
// after initialize() has returned.
constexpr struct {
    Command command;
    std::string_view address;
} kWebPages[] = {
    {{"help.quickReferenceCard", "&Quick Reference Card"},
     "https://www.quillmark.invalid/quick-reference.pdf"},
    {{"help.guidedTour", "Guided &Tour"}, "https://www.quillmark.invalid/guided-tour.pdf"},
    {{"help.support", "Technical &Support"}, "https://support.quillmark.invalid/"},
    {{"help.knowledgeBase", "&Knowledge Base"}, "https://support.quillmark.invalid/#search"},
    {{"help.userForums", "User &Forums"}, "https://community.quillmark.invalid/"},
    {{"help.training", "T&raining"}, "https://www.quillmark.invalid/training"},
    {{"help.stylesFinder", "&Output Style Finder"}, "https://www.quillmark.invalid/styles"},
    {{"help.web", "Quillmark on the &Web"}, "https://web.quillmark.invalid/"},
    {{"help.webPlugin", "Web &Browser Plug-in"}, "https://web.quillmark.invalid/help/plug-in"},
};

} // namespace

void HelpCommands::initialize()
{
    QMHelpContext& help = QMHelpContext::shared(); // From now on it answers F1.
    CommandTarget& commands = CommandTarget::of(qApp);
    commands.handle(kHelpContents, [&help] { help.onHelpContents(); });
    // A row without a page is hidden as well as disabled. This is asked whenever the command's
    // state is, not just once here.
    for (const auto& page : kWebPages)
        commands.handle(
            page.command, [&page] { OpenWebPage(page.address); },
            [&page](CommandState& state) { state.visible = state.enabled = HasWebPage(page.address); });
}
