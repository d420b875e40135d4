/*
 * Keeps a path as wide text and turns it into UTF-8 for the filesystem library when that is
 * needed. Names, parents and extensions are taken from a form without trailing slashes, so that
 * "a/b/" and "a/b" both have the name "b", while the stored text stays as given.
 */
#include "foundation/files/CPath.h"

#include "foundation/text/Utf8.h"

#include <QStorageInfo>
#include <QUrl>

namespace Orvane::CP {
namespace {

namespace fs = std::filesystem;

std::wstring_view withoutTrailingSlashes(std::wstring_view path)
{
    // The last character stays, so that "///" becomes "/", the root, and not an empty path.
    while (path.size() > 1 && path.back() == L'/')
        path.remove_suffix(1);
    return path;
}

std::wstring wideText(const fs::path& path)
{
    return Common::UTF8ToWide(path.native());
}

fs::path itemPath(const CPath& path)
{
    return Common::ToUTF8(withoutTrailingSlashes(path.wide()));
}

} // namespace

CPath::CPath(const std::string& utf8) : m_text(Common::IsValidUTF8(utf8) ? Common::UTF8ToWide(utf8) : L"") {}

std::string CPath::utf8() const
{
    return Common::ToUTF8(m_text);
}

CPath& CPath::append(const CPath& component)
{
    if (empty())
        return *this = component;
    std::wstring joined(withoutTrailingSlashes(m_text));
    // A component of slashes alone adds nothing: "a/" with "/" gives "a", while "/" with "b/"
    // gives "/b".
    if (const auto start = component.m_text.find_first_not_of(L'/'); start != std::wstring::npos) {
        if (joined.back() != L'/')
            joined += L'/';
        joined += withoutTrailingSlashes(component.m_text).substr(start);
    }
    m_text = std::move(joined);
    return *this;
}

std::wstring CPath::copy_unicode_item(pathItem item) const
{
    if (empty())
        return {};
    std::error_code ignored;
    switch (item) {
    case item_path: return m_text;
    case item_name: return wideText(itemPath(*this).filename());
    // Made absolute first, as a bare name such as "a" has no parent of its own; it gets the
    // current folder.
    case item_parent: return wideText(fs::absolute(itemPath(*this), ignored).parent_path());
    case item_volume: return exists() ? QStorageInfo(qstring()).displayName().toStdWString() : L"";
    case item_dot_extension: return wideText(itemPath(*this).extension());
    // Erasing from an empty text is allowed, so a name without an extension gives an empty result.
    case item_extension: return copy_unicode_item(item_dot_extension).erase(0, 1);
    case item_url: {
        const QString absolute = QString::fromStdString(fs::absolute(itemPath(*this), ignored).native());
        const bool needsSlash = is_directory() && !absolute.endsWith('/');
        return QUrl::fromLocalFile(needsSlash ? absolute + '/' : absolute)
            .toString(QUrl::FullyEncoded)
            .toStdWString();
    }
    }
    return {};
}

std::wstring CPath::stem() const
{
    return wideText(itemPath(*this).stem());
}

bool CPath::exists() const
{
    std::error_code ignored;
    return fs::exists(native(), ignored);
}

bool CPath::is_directory() const
{
    std::error_code ignored;
    return fs::is_directory(native(), ignored);
}

CPath CPath::canonical() const
{
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(itemPath(*this), error), error);
    // A path that can't be resolved comes back as it was given; an empty one stays empty.
    return error || empty() ? *this : CPath(resolved.native());
}

} // namespace Orvane::CP
