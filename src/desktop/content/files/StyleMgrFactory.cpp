#include "desktop/content/files/StyleMgrFactory.h"

#include "bibstyle/CStyleCache.h"
#include "bibstyle/StyleFile.h"
#include "desktop/content/files/StoredFavorites.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/CGlobalStyleSettings.h"
#include "platform/settings/PreferenceDomain.h"
#include "services/INotifyChanged.h"

using Orvane::CStyleCache;

namespace {

constexpr std::string_view kFavoritesKey = "favoriteStyles";
constexpr std::string_view kCurrentStyleKey = "DefaultStyleName";
constexpr const char* kFallbackStyle = "IDS_DEFAULT_STYLE_ANNOTATED";
constexpr const char* kDefaultFavorites[] = {
    kFallbackStyle,
    "IDS_DEFAULT_STYLE_APA_6TH",
    "IDS_DEFAULT_STYLE_AUTHORDATE",
    "IDS_DEFAULT_STYLE_CHICAGO_A",
    "IDS_DEFAULT_STYLE_MHRA",
    "IDS_DEFAULT_STYLE_NUMBERED",
    "IDS_DEFAULT_STYLE_SHOWALL",
    "IDS_DEFAULT_STYLE_TURABIAN_BIBLIOGRAPHY",
    "IDS_DEFAULT_STYLE_VANCOUVER",
};

const CStyleCache::Entries& loadStyles()
{
    return CStyleCache::GetInstance().LoadStyles(Orvane::StyleUtils::UserStylesFolder());
}

} // namespace

void StyleMgrFactory::initFavorites()
{
    const QString current = usableCurrentStyle();
    QStringList favorites = storedNames();
    if (favorites.isEmpty()) {
        for (const char* key : kDefaultFavorites)
            favorites << qLocalString(key);
    }
    setFavorites(favorites);
    if (!current.isEmpty())
        setCurrentItem(current);
}

// The stored one; when its file is gone, the next favourite, the fallback, or any style at all.
QString StyleMgrFactory::usableCurrentStyle()
{
    const QString stored = nameOf(PreferenceDomain::application().string(kCurrentStyleKey));
    QStringList candidates{stored};
    if (const QStringList favorites = storedNames(); favorites.contains(stored))
        candidates = favorites.mid(favorites.indexOf(stored));
    for (const QString& name : candidates << qLocalString(kFallbackStyle)) {
        if (!pathOf(name).empty())
            return name;
    }
    const auto& styles = loadStyles();
    return styles.empty() ? QString() : ToQString(styles.begin()->first);
}

bool StyleMgrFactory::setFolder()
{
    return Orvane::StyleUtils::HasValidStyles();
}

std::vector<ContentFileInfo> StyleMgrFactory::gather()
{
    std::vector<ContentFileInfo> files;
    for (const auto& [name, style] : loadStyles())
        files.push_back({ToQString(name), style.path, ToQString(style.info.category)});
    return files;
}

void StyleMgrFactory::complete(ContentFileInfo& file)
{
    if (Orvane::BibStyleInfoRec info;
        CStyleCache::GetInstance().GetStyleInfoWithPath(file.fullPath, info, true)) {
        file.basedOn = ToQString(info.basedOn);
        file.comments = std::move(info.comments);
    }
}

CPath StyleMgrFactory::pathOf(const QString& name) const
{
    return name.isEmpty() ? CPath()
                          : Orvane::StyleUtils::ResolveStylePath(name.toStdWString()).value_or(CPath());
}

QString StyleMgrFactory::currentItem() const
{
    return ToQString(CGlobalStyleSettings::GetInstance().GetOutputStyle());
}

void StyleMgrFactory::setCurrentItem(const QString& name)
{
    addToFavorites(name);
    // Also as the application launches, which doesn't wait for the disk.
    PreferenceDomain::application().setValueAside(kCurrentStyleKey, fileNameOf(name));
    CGlobalStyleSettings::GetInstance().SetOutputStyle(nameOf(name).toStdWString());
    GetNotifyChangedStylesService()->StylesDidChange();
    emit currentItemChanged();
}

void StyleMgrFactory::filesDidChange()
{
    // First, while the favourites still tell which one came after a style that has been deleted.
    if (const QString current = usableCurrentStyle(); !current.isEmpty() && current != currentItem())
        setCurrentItem(current);
    ContentFiles::filesDidChange();
}

bool StyleMgrFactory::ValidateStyle(std::string_view name)
{
    const CPath path = pathOf(ToQString(name));
    Orvane::BibStyleInfoRec info;
    return !path.empty() && CStyleCache::GetInstance().GetStyleInfoWithPath(path, info, true);
}

std::vector<Quillmark::StyleListEntry> StyleMgrFactory::GetStyleList()
{
    std::vector<Quillmark::StyleListEntry> styles;
    for (const ContentFileInfo& file : gather())
        styles.push_back({file.name.toStdString(), file.category.toStdString()});
    return styles;
}

std::vector<std::string> StyleMgrFactory::GetStyleFavoritesList()
{
    std::vector<std::string> names;
    for (const QString& name : getFavorites())
        names.push_back(name.toStdString());
    return names;
}

void StyleMgrFactory::SetCurrentStyle(std::string_view name)
{
    setCurrentItem(ToQString(name));
}

void StyleMgrFactory::AddStyleToFavorites(std::string_view name)
{
    addToFavorites(ToQString(name));
}

QStringList StyleMgrFactory::loadFavorites() const
{
    return StoredFavorites(kFavoritesKey);
}

void StyleMgrFactory::doSaveFavorites(const QStringList& fileNames)
{
    PreferenceDomain::application().setValueAside(kFavoritesKey, fileNames);
    GetNotifyChangedStylesService()->StylesDidChange();
}
