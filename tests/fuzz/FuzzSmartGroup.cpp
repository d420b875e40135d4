/*
 * Reads the bytes as a stored search, writes it as XML and requires that this XML reads and is
 * written again unchanged. The XML is compared, not the first input, which may be written in
 * another way.
 */
#include "foundation/search/StorableSearchSpec.h"
#include "fuzz/FuzzTargets.h"

namespace Fuzz {

void SmartGroup(std::string_view bytes)
{
    const auto search = StorableSearchSpec::read(bytes);
    if (!search)
        return;
    const std::string stored = StorableSearchSpec(*search).make_storable_xml();
    if (stored.empty())
        return;
    const auto again = StorableSearchSpec::read(stored);
    Check(again.has_value(), "a saved search can't be read");
    Check(StorableSearchSpec(*again).make_storable_xml() == stored, "a saved search reads back otherwise");
}

} // namespace Fuzz
