/*
 * Ties the term code into the engine: each library gets a TermStore of its own through
 * LibraryExtension, and the registry gets the services for term lists and completion.
 */
#include "engine/terms/RegisterTerms.h"

#include "engine/core/Guard.h"
#include "engine/core/Registry.h"
#include "engine/store/Library.h"
#include "engine/terms/AutoCompleteParser.h"
#include "engine/terms/TermLists.h"
#include "engine/terms/TermStore.h"

using OVServices::ServiceID;

namespace Engine {

namespace {

class TermListService final : public CBaseObject<Quillmark::ITermListService> {
public:
    Status GetTermLists(OVServices::IDatabase& database, CBasePtr<Quillmark::ITermLists>& lists) override
    {
        return Guard([&] { lists = CreateInstance<TermLists>(Library::Of(database)); });
    }
};

} // namespace

void RegisterTerms(Registry& registry)
{
    LibraryExtension::Add([](Library& library) { return std::make_unique<TermStore>(library); });
    // One object serves every caller, as it holds no state and finds the library from the database
    // passed in.
    registry.add(ServiceID::TermLists, CreateInstance<TermListService>());
    registry.addFactory(ServiceID::AutoComplete, [] { return CreateInstance<AutoCompleteParser>(); });
}

} // namespace Engine
