#pragma once

#include "desktop/content/files/ContentFiles.h"
#include "desktop/shell/features/IStyleProvider.h"

// The output styles, and the current one, in which everything is formatted.
class StyleMgrFactory : public ContentFiles, public IStyleProvider {
public:
    StyleMgrFactory() : ContentFiles(ContentKind::Style) {}

    // Drops the favourites whose files are gone and makes sure that there is a current style.
    void initFavorites();

    bool setFolder() override;
    std::vector<ContentFileInfo> gather() override;
    void complete(ContentFileInfo& file) override;
    CPath pathOf(const QString& name) const override;
    QString currentItem() const override;
    // Also makes it a favourite.
    void setCurrentItem(const QString& name) override;
    void didChoose(const QString& name) override { setCurrentItem(name); }
    void filesDidChange() override;

    bool ValidateStyle(std::string_view name) override;
    std::vector<Quillmark::StyleListEntry> GetStyleList() override;
    std::vector<std::string> GetStyleFavoritesList() override;
    std::string GetCurrentStyle() override { return currentItem().toStdString(); }
    void SetCurrentStyle(std::string_view name) override;
    void AddStyleToFavorites(std::string_view name) override;

private:
    QStringList loadFavorites() const override;
    void doSaveFavorites(const QStringList& fileNames) override;
    QString usableCurrentStyle();
};
