/*
 * Runs the word processor's command line as a program of its own and reads the documents that it
 * saves. Each test saves a paper with temporary citations, has qmwrite format it into another file
 * and, in two of them, restyles that file into a third. Results are read by LibreOffice or by the
 * add-in's own fixture. A desktop application has the cited library open throughout.
 */
#include "platform/Folders.h"
#include "support/LibreOffice.h"
#include "support/addin/AddinTest.h"

using testing::HasSubstr;

namespace {

// The word processor's command line, the add-in and the desktop application, each as the user gets it.
class CitingJourney : public testing::Test {
protected:
    CitingJourney()
    {
        PrepareCitedLibrary(library);
        // Started only once the library has its references.
        desktop.emplace(library.path());
    }

    // Answers with its exit code.
    int qmwrite(const CPath& document, const QStringList& options, const CPath& result)
    {
        return QProcess::execute(Platform::Folders::programs() + "/qmwrite",
                                 QStringList{document.qstring(), "--save-as", result.qstring()} + options);
    }

    TestLibrary library;
    // Optional so that the constructor's body can start it late. Declared after the library, it is
    // destroyed first, while the library's folder still exists.
    std::optional<RunningDesktop> desktop;
    WordFixture word;
    const CPath paper = library.folder() / "paper.docx";
    const CPath formatted = library.folder() / "formatted.docx";
};

} // namespace

TEST_F(CitingJourney, APaperIsFormattedRestyledAndReadByAnotherWordProcessor)
{
    word.save(word.add(L"Birds {Smith, 2000 #1} and mice[^{Brown, 2010 #3}] sing {Smith, 2000 #1}."), paper);
    ASSERT_EQ(qmwrite(paper, {"--run", "QMFormatBibliography"}, formatted), 0);
    EXPECT_THAT(TextWithCodes(word.open(formatted)->Content()),
                testing::AllOf(HasSubstr(L"{ ADDIN QM.CITE "), HasSubstr(L"{ ADDIN QM.REFLIST ")));

    const CPath numbered = library.folder() / "numbered.docx";
    // Restyling needs no macro: the fields that the first run left in the document are enough.
    ASSERT_EQ(qmwrite(formatted, {"--style", "Numbered"}, numbered), 0);
    // Numbers follow first appearance: Smith is 1, Brown in the note is 2, and the second Smith is
    // 1 again.
    EXPECT_THAT(LibreOffice::Read(numbered).text(),
                testing::AllOf(HasSubstr(L"Birds [1] and mice"), HasSubstr(L"[2]"), HasSubstr(L"sing [1]."),
                               HasSubstr(L"Zebra finch song"), HasSubstr(L"Mice")));
}

// Another word processor reads the notes that a style of notes made as footnotes, and a style that cites in
// the text puts the citations back.
TEST_F(CitingJourney, AStyleOfNotesCitesInFootnotesThatAnotherWordProcessorReads)
{
    word.save(word.add(L"Birds {Smith, 2000 #1} sing {Smith, 2000 #1}, and mice {Brown, 2010 #3} too."),
              paper);
    ASSERT_EQ(
        qmwrite(paper, {"--style", "Turabian 9th Footnote", "--run", "QMFormatBibliography"}, formatted), 0);
    const std::wstring noted = LibreOffice::Read(formatted).text();
    EXPECT_THAT(noted, HasSubstr(L"Birds[ Ann Smith, “Zebra Finch Song"));
    // The second Smith note directly follows the first, hence "Ibid.", while Brown gets a full
    // note.
    EXPECT_THAT(noted, HasSubstr(L"sing[ Ibid.\r], and mice[ Eve Brown, "));
    EXPECT_THAT(noted, HasSubstr(L"Smith, Ann. “Zebra Finch Song.”"));

    const CPath restyled = library.folder() / "restyled.docx";
    // A note's mark stands right against the word, as in "Birds[", so going back to the text must
    // also restore the space before the citation.
    ASSERT_EQ(qmwrite(formatted, {"--style", "Author-Date"}, restyled), 0);
    EXPECT_THAT(LibreOffice::Read(restyled).text(),
                HasSubstr(L"Birds (Smith 2000) sing (Smith 2000), and mice (Brown 2010) too."));
}

TEST_F(CitingJourney, ACitationThatNobodyCanResolveFailsTheRun)
{
    word.save(word.add(L"{Nobody, 1900 #77}"), paper);
    EXPECT_NE(qmwrite(paper, {"--run", "QMFormatBibliography"}, formatted), 0);
    // A failed run must not leave a half-formatted paper under the name of the result.
    EXPECT_FALSE(formatted.exists());
}
