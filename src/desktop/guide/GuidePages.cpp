#include "desktop/guide/GuidePages.h"

#include "platform/Folders.h"

#include <QFile>

const std::vector<GuidePage>& GuidePages()
{
    static const std::vector<GuidePage> pages = {
        {"page1-front.md",
         "page1-back.md",
         {GuideLink::Kind::PreferencesPanel, "Set up Sync", "Set up Sync and register your library online.",
          PreferencePanel::OnlineAccount},
         "Flip page for more information about Sync."},
        {"page2-front.md",
         "page2-back.md",
         {GuideLink::Kind::WebPage,
          "Learn about sharing",
          "Share your library.",
          {},
          "https://www.quillmark.invalid/library-sharing"},
         "Flip page for more information on Sharing."},
        {"page3-front.md",
         nullptr,
         {GuideLink::Kind::WebPage, "Quillmark training", "", {}, "https://www.quillmark.invalid/training"},
         ""},
    };
    return pages;
}

QString GuidePageText(const char* side)
{
    QFile file(Platform::Folders::resources() + "/Guide/" + side);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
