#pragma once

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace Orvane::CP {

inline namespace v20 {

// The path of a file or folder, kept exactly as given. Paths are equal when their texts are.
class CPath {
public:
    enum pathItem {
        item_path,
        item_name,
        item_parent,
        item_volume,
        item_dot_extension,
        item_extension,
        item_url
    };

    CPath() = default;
    CPath(std::wstring text) : m_text(std::move(text)) {}
    CPath(const wchar_t* text) : m_text(text ? text : L"") {}
    // Narrow text is UTF-8; what is not gives an empty path.
    CPath(const std::string& utf8);
    CPath(const char* utf8) : CPath(std::string(utf8 ? utf8 : "")) {}
    CPath(const QString& text) : m_text(text.toStdWString()) {}

    const std::wstring& wide() const { return m_text; }
    std::string utf8() const;
    QString qstring() const { return QString::fromStdWString(m_text); }
    std::filesystem::path native() const { return utf8(); }
    bool empty() const { return m_text.empty(); }

    // Adds a component, with exactly one "/" before it.
    CPath& append(const CPath& component);
    CPath& operator+=(const CPath& component) { return append(component); }
    friend CPath operator/(CPath folder, const CPath& component) { return folder.append(component); }

    // Empty when the path has no such item.
    std::wstring copy_unicode_item(pathItem item) const;
    CPath get_item(pathItem item) const { return copy_unicode_item(item); }
    // The name less its extension.
    std::wstring stem() const;

    bool exists() const;
    bool is_directory() const;
    // Absolute, with links, "." and ".." resolved as far as it exists: the form in which to compare paths.
    CPath canonical() const;

    auto operator<=>(const CPath&) const = default;

private:
    std::wstring m_text;
};

} // namespace v20
} // namespace Orvane::CP

using Orvane::CP::CPath;
