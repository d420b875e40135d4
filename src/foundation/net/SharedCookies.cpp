#include "foundation/net/SharedCookies.h"

namespace QMURL {

SharedCookies& SharedCookies::jar()
{
    static auto* const shared = new SharedCookies; // Managers only borrow it.
    return *shared;
}

void SharedCookies::clear()
{
    setAllCookies({});
}

} // namespace QMURL
