/*
 * Checks how QMURL turns text into an address and opens it, and what it tells the user when it
 * can't. The desktop and the alerts are scripted by the fixture: launches and alert texts are
 * collected instead of shown, and taking them empties the list, so each check sees what came since
 * the last. A test that needs a failed launch calls refuse() first, and one that needs consent
 * scripts the answer before launching.
 */
#include "widgets/urls/QMURL.h"

#include "support/AlertScript.h"
#include "support/LaunchScript.h"
#include "support/TemporaryFolder.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

namespace {

struct URLs : testing::Test {
    AlertScript alerts;
    LaunchScript desktop;
};

TEST_F(URLs, OpenCompletedAndEscaped)
{
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"www.example.org/a http://second.org", "http://www.example.org/a"},
        {L"www.example.org:8080/", "http://www.example.org:8080/"},
        {L"ftp.example.org\rmore", "ftp://ftp.example.org"},
        {L"https://x.org/a%2Fb%23c%3F%20é?q=%26#top", "https://x.org/a%2Fb%23c%3F%20%C3%A9?q=%26#top"},
        {L"<Go to CIX>://BIO:12&3 rest",
         "https://gateway.quillmark.invalid/links/resolve?page=record&database=BIO&id=12%263"},
        {L"<Go to CIX>://77",
         "https://gateway.quillmark.invalid/links/resolve?page=record&database=CXS&id=77"},
    };
    for (const auto& [text, opened] : cases) {
        QMURL::LaunchURL(text);
        EXPECT_THAT(desktop.takeLaunches(), ElementsAre(opened));
    }
    QMURL::LaunchURL(L"");
    EXPECT_THAT(alerts.takeTexts(), IsEmpty());
}

TEST_F(URLs, UnderTheReservedDomainInvalidLeadNowhere)
{
    // Only the last label of the host counts, whatever its case and with the port left aside, so
    // "invalid.example.org" is real. Text without an address has no host and counts as not real.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"https://www.example.org/a", true},
        {L"https://invalid.example.org/", true},
        {L"https://www.quillmark.invalid/page", false},
        {L"http://WWW.X.INVALID:80/", false},
        {L"https://invalid/", false},
        {L"no address", false},
    };
    for (const auto& [address, real] : cases)
        EXPECT_EQ(QMURL::HasRealHost(address), real) << QString::fromWCharArray(address).toStdString();
}

TEST_F(URLs, ThatCannotBeOpenedAreReported)
{
    QMURL::LaunchURL(L"--help");
    EXPECT_THAT(desktop.takeLaunches(), IsEmpty());
    // Told decoded, but for an escaped "&", which belongs to a value; an escape that is no UTF-8 is kept.
    desktop.refuse();
    QMURL::LaunchURL(L"http://x.org/100%25s%20%C3%A9?q=a%26b");
    QMURL::LaunchURL(L"http://x.org/%FF");
    // The alerts have not been taken until now, so the one for "--help" comes first.
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(testing::EndsWith(L"--help"), testing::EndsWith(L"http://x.org/100%s é?q=a%26b"),
                            testing::EndsWith(L"http://x.org/%FF")));
}

TEST_F(URLs, FilesThatCannotBeOpenedSaySoAsFiles)
{
    const TemporaryFolder folder;
    const CPath paper = folder.write("paper.pdf", "%PDF-1.4");
    desktop.refuse();
    QMURL::LaunchFile(paper);
    // A missing file has its own message, even though the desktop refuses here too.
    QMURL::LaunchFile(folder / "gone.pdf");
    // A file address is reported in the same words as a file opened by its path.
    QMURL::LaunchURL(L"file://" + paper.wide());
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(testing::StartsWith(L"The file could not be opened: no program"),
                            testing::StartsWith(L"The file could not be opened: there is no such file"),
                            testing::StartsWith(L"The file could not be opened: no program")));
}

TEST_F(URLs, OfProgramsAndUnknownSchemesNeedConsent)
{
    const TemporaryFolder folder;
    // A link with the name of a PDF that leads to a desktop entry: what it leads to decides
    // whether to ask, not its name.
    const CPath disguised = folder / "paper.pdf";
    QFile::link(folder.write("run.desktop", "[Desktop Entry]\n").qstring(), disguised.qstring());
    for (const std::wstring& text : {std::wstring(L"ssh://host"), L"file://" + disguised.wide(),
                                     L"file://" + folder.write("run.sh", "#!/bin/sh\n").wide()}) {
        QMURL::LaunchURL(text);
        EXPECT_THAT(desktop.takeLaunches(), IsEmpty());
        // The answer is scripted before the second try. The first had none, and nothing was
        // launched.
        alerts.answer(L"Open");
        QMURL::LaunchURL(text);
        EXPECT_THAT(desktop.takeLaunches(), SizeIs(1));
    }
    // A plain document opens without a question. The space and the "#" in its name are escaped, as
    // a bare "#" would begin a fragment and cut the path short.
    QMURL::LaunchFile(folder.write("a #1.pdf", "%PDF-1.4"));
    EXPECT_THAT(desktop.takeLaunches(), ElementsAre(testing::EndsWith("/a%20%231.pdf")));
}

TEST_F(URLs, OfTheCitationIndexBecomeLinks)
{
    QTextDocument document("see <Go to CIX>://1\n<Go to CIX>://2");
    EXPECT_TRUE(QMURL::KludgeCIXUrls(document));
    EXPECT_EQ(document.toHtml().count("<a href="), 2);
}

} // namespace
