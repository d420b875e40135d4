#include "engine/import/filter/YazLibrary.h"
#include "engine/import/Translation.h"
#include "foundation/text/Utf8.h"
#include "platform/Folders.h"
#include "support/engine/TestEngine.h"

#include <gmock/gmock.h>

using testing::AllOf;
using testing::HasSubstr;

namespace {

// Catalogues and MARC records are read through a module that is loaded when they are first needed: one that
// can't be loaded is told of with the loader's reason, as any failure to read, and nothing more is tried.
TEST(YazLibrary, AModuleThatCantBeLoadedIsToldOfWithTheLoadersReason)
{
    BindTestEngine();
    const CPath modules(Platform::Folders::modules());
    const std::pair<CPath, std::string> cases[] = {
        {modules / L"Missing.bundle", "cannot open shared object file"},
        {modules / L"QMCore.bundle", "undefined symbol: QuillmarkYaz"},
    };
    for (const auto& [path, reason] : cases) {
        try {
            Engine::YazLibrary::Load(path);
            ADD_FAILURE() << path.utf8() << " loaded";
        } catch (const Engine::TranslationError& error) {
            EXPECT_THAT(Common::ToUTF8(error.message()),
                        AllOf(HasSubstr("could not be loaded"), HasSubstr(path.utf8()), HasSubstr(reason)));
        }
    }
    EXPECT_EQ(Engine::YazLibrary::Loaded().queryTerm("@and rivers"), "\"@and rivers\" ");
}

} // namespace
