#include "desktop/content/files/ContentFiles.h"

#include "foundation/files/FileExtensions.h"
#include "foundation/text/QtText.h"

QStringList ContentFiles::getFavorites() const
{
    QStringList names = storedNames();
    names.sort(Qt::CaseInsensitive);
    return names;
}

void ContentFiles::setFavorites(const QStringList& names)
{
    QStringList fileNames;
    for (const QString& name : names) {
        if (!pathOf(nameOf(name)).empty())
            fileNames << fileNameOf(name);
    }
    fileNames.removeDuplicates();
    if (fileNames == loadFavorites())
        return;
    doSaveFavorites(fileNames);
    emit favoritesChanged();
}

void ContentFiles::filesDidChange()
{
    setFavorites(storedNames());
    emit filesChanged();
}

QString ContentFiles::nameOf(const QString& nameOrPath) const
{
    return ToQString(
        stringByDeletingPathExtensions(nameOrPath.section('/', -1).toStdWString(), {m_traits.extension}));
}

QString ContentFiles::fileNameOf(const QString& nameOrPath) const
{
    return nameOf(nameOrPath) + '.' + ToQString(m_traits.extension);
}

QStringList ContentFiles::storedNames() const
{
    QStringList names = loadFavorites();
    for (QString& name : names)
        name = nameOf(name);
    return names;
}
