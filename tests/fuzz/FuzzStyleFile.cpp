/*
 * Loads the bytes as a style, first its information alone and then the whole, and requires that a
 * stored style loads and stores to the same bytes.
 */
#include "bibstyle/StyleArchive.h"
#include "foundation/archive/CTaggedArchive.h"
#include "fuzz/FuzzTargets.h"

namespace Fuzz {

void StyleFile(std::string_view bytes)
{
    using namespace Orvane;
    // Has a try of its own, so that a refusal here doesn't keep the whole style from being loaded.
    try {
        LoadStyleInfo(std::string(bytes));
    } catch (const CTaggedArchiveException&) {
    }
    std::string stored;
    try {
        stored = StoreStyle(LoadStyle(std::string(bytes)));
    } catch (const CTaggedArchiveException&) {
        return;
    }
    try {
        Check(StoreStyle(LoadStyle(stored)) == stored, "a saved style reads back otherwise");
    } catch (const CTaggedArchiveException& error) {
        Fail(std::string("a saved style can't be read: ") + error.what());
    }
}

} // namespace Fuzz
