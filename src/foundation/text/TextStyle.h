#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// The bits of TextStyle::face. Others are carried along unchanged.
namespace Face {
inline constexpr std::uint16_t Plain = 0;
inline constexpr std::uint16_t Bold = 0x01;
inline constexpr std::uint16_t Italic = 0x02;
inline constexpr std::uint16_t Underline = 0x04;
inline constexpr std::uint16_t SmallCaps = 0x08;
inline constexpr std::uint16_t Superscript = 0x20;
inline constexpr std::uint16_t Subscript = 0x40;
} // namespace Face

// A font's name, held once while anything uses it: copying costs one count, and comparing what a pointer's
// comparison does, since two names of one text are the same. Empty means the default font.
class FontName {
public:
    static constexpr std::size_t kMaxLength = 63;

    FontName() = default;
    explicit FontName(std::wstring_view name);
    FontName(const FontName& other) noexcept : m_name(other.m_name)
    {
        if (m_name)
            m_name->users.fetch_add(1, std::memory_order_relaxed);
    }
    FontName(FontName&& other) noexcept : m_name(std::exchange(other.m_name, nullptr)) {}
    FontName& operator=(FontName other) noexcept
    {
        std::swap(m_name, other.m_name);
        return *this;
    }
    ~FontName()
    {
        if (m_name)
            release(*m_name);
    }

    bool empty() const { return m_name == nullptr; }
    std::wstring_view text() const { return m_name ? std::wstring_view(m_name->text) : std::wstring_view(); }
    bool operator==(const FontName& other) const { return m_name == other.m_name; }

private:
    friend class FontNameTable;

    struct Held {
        explicit Held(std::wstring_view name) : text(name) {}

        const std::wstring text;
        mutable std::atomic<std::size_t> users = 1;
    };

    // The last user lets go of the name under the lock under which it is found, so that none can take it
    // up again as it goes.
    static void release(const Held& name)
    {
        for (std::size_t users = name.users.load(std::memory_order_relaxed); users > 1;) {
            if (name.users.compare_exchange_weak(users, users - 1, std::memory_order_release,
                                                 std::memory_order_relaxed))
                return;
        }
        releaseLast(name);
    }
    static void releaseLast(const Held& name);

    const Held* m_name = nullptr;
};

struct TextStyle {
    std::uint16_t face = Face::Plain;
    std::uint16_t size = 0;        // In points; 0 for the default size.
    std::uint8_t characterSet = 0; // As in RTF's \fcharset.
    FontName font;

    bool operator==(const TextStyle&) const = default;
};
