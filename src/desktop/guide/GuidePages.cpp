#include "desktop/guide/GuidePages.h"

#include "platform/Folders.h"

#include <QFile>

const std::vector<GuidePage>& GuidePages()
{
    static const std::vector<GuidePage> pages = {
        {"page1-front.md",
         "page1-back.md",
         {GuideLink::Kind::NewLibrary, "Create a library", "Make a new, empty library."},
         "Turn the page over for more about groups."},
        {"page2-front.md",
         "page2-back.md",
         {GuideLink::Kind::PreferencesPanel, "Choose how temporary citations look",
          "Open the Temporary Citations preferences.", PreferencePanel::TemporaryCitations},
         "Turn the page over for more about formatting papers."},
        {"page3-front.md",
         nullptr,
         {GuideLink::Kind::HelpTopic, "Open Quillmark Help", "Read the help from its start.", {}, ""},
         ""},
    };
    return pages;
}

QString GuidePageText(const char* side)
{
    QFile file(Platform::Folders::resources() + "/Guide/" + side);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
