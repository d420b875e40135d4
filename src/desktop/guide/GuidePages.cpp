#include "desktop/guide/GuidePages.h"

#include "platform/Folders.h"

#include <QFile>

const std::vector<GuidePage>& GuidePages()
{
    static const std::vector<GuidePage> pages = {
        {"page1-front",
         "page1-back",
         {GuideLink::Kind::PreferencesPanel, "Set up Sync", "Set up Sync and register your library online.",
          PreferencePanel::OnlineAccount},
         "Flip page for more information about Sync."},
        {"page2-front",
         "page2-back",
         {GuideLink::Kind::WebPage,
          "Learn about sharing",
          "Share your library.",
          {},
          "https://www.quillmark.invalid/library-sharing"},
         "Flip page for more information on Sharing."},
        {"page3-front",
         nullptr,
         {GuideLink::Kind::WebPage, "Quillmark training", "", {}, "https://www.quillmark.invalid/training"},
         ""},
    };
    return pages;
}

namespace {

QByteArray guideFile(const QString& name)
{
    QFile file(Platform::Folders::resources() + "/Guide/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

GuideSide GuidePageSide(const char* side)
{
    const QString name = QString::fromLatin1(side);
    return {QString::fromUtf8(guideFile(name + ".md")), guideFile(name + ".svg")};
}
