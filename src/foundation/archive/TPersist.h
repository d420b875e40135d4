#pragma once

#include "foundation/archive/CTaggedArchive.h"
#include "foundation/text/CStyledString.h"

#include <type_traits>

namespace Orvane {

// How a value is kept in a block. Numbers, enumerations, texts and styled texts are known here. A record
// lists its members once, for both directions, in the order in which they are stored:
//
//     template <>
//     struct TPersist<Point> : TPersistRecord<Point> {
//         static void members(auto& member, auto& point)
//         {
//             member(64, point.x);
//             member(65, point.kind, Kind::Last);          // A larger code loads as 0.
//             member(66, point.labels, ElementTag{67});    // A vector; loading appends.
//         }
//         static void didLoad(int tag, Point& point);      // Optional: derives what old files lack.
//     };
//
// Anything else gives its own `Store(archive, tag, value)` and `Load(archive, value)`.
template <class T>
struct TPersist;

template <class T>
void StoreBlock(CTaggedArchive& archive, int tag, const T& value)
{
    TPersist<T>::Store(archive, tag, value);
}

// From the current block, or the top one. Members that it lacks keep their values.
template <class T>
void LoadBlock(CTaggedArchive& archive, T& value)
{
    TPersist<T>::Load(archive, value);
}

template <class T>
    requires std::is_integral_v<T> || std::is_enum_v<T>
struct TPersist<T> {
    static void Store(CTaggedArchive& archive, int tag, T value)
    {
        archive.StoreScalar(tag, static_cast<std::int32_t>(value));
    }
    static void Load(CTaggedArchive& archive, T& value) { value = static_cast<T>(archive.LoadScalar()); }
};

template <>
struct TPersist<std::wstring> {
    static void Store(CTaggedArchive& archive, int tag, const std::wstring& text)
    {
        archive.StoreText(tag, text);
    }
    static void Load(CTaggedArchive& archive, std::wstring& text) { text = archive.LoadText(); }
};

template <>
struct TPersist<CStyledString> {
    static void Store(CTaggedArchive& archive, int tag, const CStyledString& text);
    // Old files have a text block here.
    static void Load(CTaggedArchive& archive, CStyledString& text);
};

template <>
struct TPersist<TextStyle> {
    static void Store(CTaggedArchive& archive, int tag, const TextStyle& style);
    static void Load(CTaggedArchive& archive, TextStyle& style);
};

struct ElementTag {
    int value;
};

// Stores each member that it is shown.
struct MemberStorer {
    CTaggedArchive& archive;

    template <class T>
    void operator()(int tag, const T& value, const std::type_identity_t<T>& /*last*/ = {}) const
    {
        StoreBlock(archive, tag, value);
    }

    template <class T>
    void operator()(int tag, const std::vector<T>& elements, ElementTag elementTag) const
    {
        archive.StoreObject(tag, [&] {
            for (const T& element : elements)
                StoreBlock(archive, elementTag.value, element);
        });
    }
};

// Loads the member that has the current block's tag.
struct MemberLoader {
    CTaggedArchive& archive;

    template <class T>
    void operator()(int tag, T& value) const
    {
        if (tag == archive.CurrentTag())
            LoadBlock(archive, value);
    }

    template <class T>
    void operator()(int tag, T& code, std::type_identity_t<T> last) const
    {
        if (tag != archive.CurrentTag())
            return;
        const auto stored = static_cast<std::uint32_t>(archive.LoadScalar());
        code = static_cast<T>(stored <= static_cast<std::uint32_t>(last) ? stored : 0);
    }

    template <class T>
    void operator()(int tag, std::vector<T>& elements, ElementTag elementTag) const
    {
        if (tag != archive.CurrentTag())
            return;
        archive.LoadObject([&] {
            if (archive.CurrentTag() == elementTag.value)
                LoadBlock(archive, elements.emplace_back());
        });
    }
};

template <class T>
struct TPersistRecord {
    static void Store(CTaggedArchive& archive, int tag, const T& record)
    {
        const MemberStorer storer{archive};
        archive.StoreObject(tag, [&] { TPersist<T>::members(storer, record); });
    }

    static void Load(CTaggedArchive& archive, T& record)
    {
        const MemberLoader loader{archive};
        archive.LoadObject([&] {
            TPersist<T>::members(loader, record);
            TPersist<T>::didLoad(archive.CurrentTag(), record);
        });
    }

    static void didLoad(int, T&) {}
};

} // namespace Orvane
