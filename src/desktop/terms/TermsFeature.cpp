#include "desktop/terms/TermsFeature.h"

#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/terms/TermListFieldHelper.h"
#include "widgets/commands/CommandTarget.h"

namespace {

constexpr Command kOpenTermLists{"tools.openTermLists", "O&pen Term Lists", "", "", Command::Kind::Submenu};
constexpr Command kDefineTermLists{"tools.defineTermLists", "&Define Term Lists..."};
constexpr Command kLinkTermLists{"tools.linkTermLists", "Lin&k Term Lists..."};

} // namespace

void TermsFeature::initialize()
{
    CommandRegistry::add({&kOpenTermLists, &kDefineTermLists, &kLinkTermLists});
}

void TermsFeature::attach(ILibraryWindow& library)
{
    auto helper = std::make_shared<TermListFieldHelper>(library);
    const auto isLocal = [&library](CommandState& state) {
        state.enabled = library.displayMode() != DisplayMode::Online;
    };
    CommandTarget& target = CommandTarget::of(&library);
    target.handleSubmenu(kOpenTermLists, [helper] { return helper->termListEntries(); }, isLocal);
    target.handle(kDefineTermLists, [helper] { helper->OnToolsDefineTermlists(); }, isLocal);
    target.handle(kLinkTermLists, [helper] { helper->OnToolsLinkTermLists(); }, isLocal);
}
