#pragma once

#include "foundation/strings/LocalString.h"
#include "wordapi/Object.h"

namespace Writer {

[[noreturn]] inline void ThrowDeleted()
{
    throw Word::Error(Word::ErrorCode::ObjectDeleted, Common::LocalString("IDS_WRITER_DELETED"));
}

[[noreturn]] inline void ThrowNoSuchMember()
{
    throw Word::Error(Word::ErrorCode::NoSuchMember, Common::LocalString("IDS_WRITER_NO_SUCH_MEMBER"));
}

[[noreturn]] inline void ThrowInvalidArgument()
{
    throw Word::Error(Word::ErrorCode::InvalidArgument, Common::LocalString("IDS_WRITER_INVALID_ARGUMENT"));
}

// Turns a collection's index into one that counts from 0.
inline int CheckedIndex(int index, std::ptrdiff_t count)
{
    if (index < 1 || index > count)
        ThrowNoSuchMember();
    return index - 1;
}

// Our own object behind an interface that a caller hands back.
template <class Own, class Interface>
Own& OwnObject(const Word::Ptr<Interface>& object)
{
    auto* own = dynamic_cast<Own*>(object.operator->());
    if (!own)
        ThrowInvalidArgument();
    return *own;
}

} // namespace Writer
