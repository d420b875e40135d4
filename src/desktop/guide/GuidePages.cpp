/*
 * Holds the table of the guide's pages and reads their sides from the resources folder. The first
 * call of GuidePageSide() walks the table and fills a map; later calls answer from memory, so a
 * file changed meanwhile isn't seen.
 */
#include "desktop/guide/GuidePages.h"

#include "platform/Folders.h"

#include <QFile>

#include <map>
#include <string>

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

// A file that can't be opened reads as empty, so its side lacks that text or picture and the guide
// still runs.
QByteArray guideFile(const QString& name)
{
    QFile file(Platform::Folders::resources() + "/Guide/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

GuideSide GuidePageSide(const char* side)
{
    // Every side is read at the first, so that turning a page never waits for a busy disk.
    static const std::map<std::string, GuideSide, std::less<>> sides = [] {
        std::map<std::string, GuideSide, std::less<>> read;
        // Three pages give five sides, as the third has a null back, and so ten files.
        for (const GuidePage& page : GuidePages())
            for (const char* name : {page.front, page.back})
                if (name)
                    read[name] = {QString::fromUtf8(guideFile(QString::fromLatin1(name) + ".md")),
                                  guideFile(QString::fromLatin1(name) + ".svg")};
        return read;
    }();
    // `side` must not be null, since a string_view can't be made from null; an unknown name gives
    // an empty side.
    const auto found = sides.find(std::string_view(side));
    return found == sides.end() ? GuideSide{} : found->second;
}
