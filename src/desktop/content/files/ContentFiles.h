#pragma once

#include "desktop/content/files/ContentKind.h"
#include "foundation/text/CStyledString.h"

#include <QObject>
#include <QStringList>

struct ContentFileInfo {
    QString name;
    CPath fullPath;
    QString category;
    QString basedOn;
    CStyledString comments;
    // Why the file can't be used, for one that was refused unread; empty for every other.
    std::wstring refusal;
};

// The content files of one kind, shipped and the user's own, with the favourites among them and the one in
// use. Files go by their names without the extension; a file name or a path is taken for one too.
class ContentFiles : public QObject {
    Q_OBJECT

public:
    const ContentKindTraits& traits() const { return m_traits; }

    // Takes up the folder preference. False when the files can't be listed.
    virtual bool setFolder() = 0;
    // Every file, each name once: the user's own hide shipped ones.
    virtual std::vector<ContentFileInfo> gather() = 0;
    // Adds what gathering leaves out because it would have to open the file.
    virtual void complete(ContentFileInfo&) {}
    // Empty when there is no file of that name.
    virtual CPath pathOf(const QString& name) const = 0;

    // In alphabetical order.
    QStringList getFavorites() const;
    // Names without a file are left out.
    void setFavorites(const QStringList& names);
    void addToFavorites(const QString& name) { setFavorites(storedNames() << name); }

    // The current style, or the filter or connection that was used last. Empty when there is none.
    virtual QString currentItem() const = 0;
    virtual void setCurrentItem(const QString& name) = 0;
    // What choosing a file in the picker does besides answering it.
    virtual void didChoose(const QString&) {}

    // Call when files have been added, changed or removed.
    virtual void filesDidChange();

signals:
    void favoritesChanged();
    void currentItemChanged();
    void filesChanged();

protected:
    explicit ContentFiles(ContentKind kind) : m_traits(TraitsOf(kind)) {}

    // Only our own extension goes: a name may hold dots.
    QString nameOf(const QString& nameOrPath) const;
    QString fileNameOf(const QString& nameOrPath) const;
    // In the stored order.
    QStringList storedNames() const;

private:
    // File names, with the extension.
    virtual QStringList loadFavorites() const = 0;
    virtual void doSaveFavorites(const QStringList& fileNames) = 0;

    const ContentKindTraits& m_traits;
};
