/*
 * Runs qmlexicon as a real process on files made in a temporary folder, then compares the line it
 * prints with the learned-words file it leaves on disk. Lexicon deletes that file before it starts
 * the program, so a test built on it begins with no learned words; where an earlier run's words
 * must stay, a bare QProcess is used instead. The printed line is awaited first, as the sign that
 * the file can be looked at. The tests share that one file, so two running at once would spoil
 * each other's words.
 */
#include "platform/Folders.h"
#include "platform/spelling/SpellChecker.h"
#include "support/TemporaryFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gmock/gmock.h>

using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

QString learnedWordsFile()
{
    return Platform::Folders::applicationData() + "/Quillmark/Learned Words.txt";
}

QStringList learnedWords()
{
    // A file that isn't there reads as an empty list, so a run that learned nothing passes whether
    // or not it made one. Skipping empty parts drops the piece after the last line feed.
    QFile file(learnedWordsFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                          : QStringList();
}

// The real program, which reports on standard output and then waits behind its alert until it is ended.
class Lexicon {
public:
    explicit Lexicon(const QStringList& files)
    {
        QFile::remove(learnedWordsFile());
        m_process.start(Platform::Folders::programs() + "/qmlexicon", files);
    }
    ~Lexicon()
    {
        // The alert would keep the program up, so it is killed; the wait makes sure it has gone
        // before another starts on the same file.
        m_process.kill();
        m_process.waitForFinished();
    }

    QString report()
    {
        // Waits in the event loop, through which QProcess takes in output. A program that ends
        // without a word stops the wait at once, and then, as after 30 seconds of silence, the
        // report is empty and the caller's comparison fails.
        if (!QTest::qWaitFor(
                [&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, 30'000))
            return {};
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
};

struct TermList {
    const char* name;
    std::string bytes;
    std::vector<const char*> terms;
};

void PrintTo(const TermList& list, std::ostream* out)
{
    *out << list.name;
}

// With its byte-order mark.
std::string Utf16(std::u16string_view text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        // Appended as a list of two characters, since a zero byte would end a C string: Z, 0x005A,
        // becomes 5A 00 in little-endian order and 00 5A in big-endian.
        bytes.append({bigEndian ? high : low, bigEndian ? low : high});
    }
    return bytes;
}

class TermListTest : public testing::TestWithParam<TermList> {};

} // namespace

TEST_P(TermListTest, TeachesTheFirstColumnAndReportsTheCount)
{
    const TemporaryFolder folder;
    const CPath list = folder.write("Terms.txt", GetParam().bytes);
    Lexicon lexicon({list.qstring()});
    const QStringList expected(GetParam().terms.begin(), GetParam().terms.end());
    EXPECT_EQ(lexicon.report(), QString("Added %1 term%2 of “Terms.txt” to Quillmark's word list.")
                                    .arg(GetParam().terms.size())
                                    .arg(GetParam().terms.size() == 1 ? "" : "s"));
    EXPECT_THAT(learnedWords(), ElementsAreArray(expected));

    const Platform::SpellChecker checker; // As the application's reads them at its start.
    // With no dictionary to check against, finding no misspelling below would prove nothing.
    ASSERT_TRUE(checker.hasDictionary());
    for (const QString& term : expected)
        EXPECT_EQ(checker.findMisspelling(term), std::nullopt) << term.toStdString();
}

// EmptyTerms has five lines and one term, as the other four hold nothing or only spaces in their
// first column. In Latin1 the byte E9 is followed by x, which can't be UTF-8, so the list must be
// read as Latin-1 for é to come out. The names become part of the test names, so they must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Lines, TermListTest,
    testing::Values(TermList{"LineFeeds",
                             "Zorblax\tnoun\tx\nQuuxine\tnoun\nFrimble\tverb\n",
                             {"Zorblax", "Quuxine", "Frimble"}},
                    TermList{"CarriageReturnsAndLineFeeds",
                             "Zorblax\tn\r\nQuuxine\tn\r\nFrimble\tv\r\n",
                             {"Zorblax", "Quuxine", "Frimble"}},
                    TermList{"CarriageReturns", "Zorblax\tn\rQuuxine\tn\r", {"Zorblax", "Quuxine"}},
                    TermList{"UnendedLastLine", "Zorblax\tn\nQuuxine\tn", {"Zorblax", "Quuxine"}},
                    TermList{"NonAsciiTerms", "Ærøskøbingite\tn\nZorblax\tn\n", {"Ærøskøbingite", "Zorblax"}},
                    TermList{"EmptyTerms", "\tn\n  \tn\n\n  \nZorblax\tn\n", {"Zorblax"}},
                    TermList{"AsTermListsExportThem",
                             "Zorblax\nQuuxine\nFrimble\tFr.\n",
                             {"Zorblax", "Quuxine", "Frimble"}},
                    TermList{"ByteOrderMark", "\xEF\xBB\xBFZorblax\tn\n", {"Zorblax"}},
                    TermList{"Utf16LittleEndian", Utf16(u"Zorbæx\tn\nQux\n", false), {"Zorbæx", "Qux"}},
                    TermList{"Utf16BigEndian", Utf16(u"Zorbæx\tn", true), {"Zorbæx"}},
                    TermList{"Latin1", "Zorblax\tn\nQu\xE9xine\tn\n", {"Zorblax", "Quéxine"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lexicon, AddsNothingFromWhatIsNotTextOrCannotBeRead)
{
    const TemporaryFolder folder;
    // The length is given because the zero byte would otherwise end the string after its first 10
    // bytes, which are a good list of one term.
    const CPath binary = folder.write("Binary.txt", std::string("Zorblax\tn\n\0\xFF\xE9\n", 13));
    {
        Lexicon lexicon({binary.qstring()});
        EXPECT_EQ(lexicon.report(), "“Binary.txt” is not a text file, so no terms were added.");
    }
    // Zorblax stood on a sound line before the zero byte, yet isn't learned: the file is refused
    // whole. This is looked at before the next Lexicon, which deletes the words.
    EXPECT_THAT(learnedWords(), IsEmpty());
    // UTF-16 without its mark, which was read as UTF-8 and taught terms with a zero between their letters.
    const CPath unmarked = folder.write("Unmarked.txt", std::string("Z\0o\0r\0b\0\t\0n\0\n\0", 16));
    {
        Lexicon lexicon({unmarked.qstring()});
        EXPECT_EQ(lexicon.report(), "“Unmarked.txt” is not a text file, so no terms were added.");
    }
    EXPECT_THAT(learnedWords(), IsEmpty());
    Lexicon missing({(folder / "Missing.txt").qstring()});
    EXPECT_THAT(missing.report().toStdString(), testing::StartsWith("“Missing.txt” could not be read"));
}

// A file too large to be a term list is refused before it is held whole, and a device without an end too,
// which took memory until the program ended for want of it.
TEST(Lexicon, RefusesWhatIsTooLargeToBeATermList)
{
    const TemporaryFolder folder;
    const CPath large = folder.write("Large.txt", "Zorblax\tn\n");
    // One byte over the limit, as 64 << 20 is 67,108,864. The first line still holds a good term,
    // which must not be learned.
    ASSERT_TRUE(QFile::resize(large.qstring(), (qint64(64) << 20) + 1)); // Sparse: it takes no disk.
    for (const auto& [file, report] : {std::pair{large.qstring(), QString("“Large.txt”")},
                                       std::pair{QString("/dev/zero"), QString("“zero”")}}) {
        Lexicon lexicon({file});
        EXPECT_EQ(lexicon.report(),
                  report + " is larger than 64 MB, which no term list is, so no terms were added.");
    }
    EXPECT_THAT(learnedWords(), IsEmpty());
}

// Terms that the list had already, and lines too long to be a term, as a file that isn't a term list has.
TEST(Lexicon, CountsOnlyTheNewTermsAndPassesOverLongLines)
{
    const TemporaryFolder folder;
    const CPath list = folder.write("Terms.txt", "Zorblax\tn\nQuuxine\n" + std::string(300, 'x') + "\n");
    {
        Lexicon lexicon({list.qstring()});
        EXPECT_EQ(lexicon.report(),
                  "Added 2 terms of “Terms.txt” to Quillmark's word list. 1 line longer than "
                  "255 characters, which no term is, was passed over.");
    }
    EXPECT_THAT(learnedWords(), testing::ElementsAre("Zorblax", "Quuxine"));
    // The first term differs from the learned Zorblax in its capital alone, and still counts as
    // one the list has.
    const CPath again = folder.write("Again.txt", "zorblax\nQuuxine\tn\n");
    // Not a Lexicon, whose constructor would delete the words that this second run must find.
    QProcess lexicon;
    lexicon.start(Platform::Folders::programs() + "/qmlexicon", {again.qstring()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return lexicon.canReadLine(); }, 30'000));
    EXPECT_EQ(lexicon.readLine().trimmed(),
              "“Again.txt” has no term that Quillmark's word list doesn't have already.");
    lexicon.kill();
    lexicon.waitForFinished();
    EXPECT_THAT(learnedWords(), testing::ElementsAre("Zorblax", "Quuxine"));
}

TEST(Lexicon, HelpIsHelpAndAnUnknownOptionIsRefused)
{
    QProcess lexicon;
    lexicon.start(Platform::Folders::programs() + "/qmlexicon", {"--help"});
    ASSERT_TRUE(lexicon.waitForFinished(30'000));
    EXPECT_EQ(lexicon.exitCode(), 0);
    EXPECT_THAT(lexicon.readAllStandardOutput().toStdString(), testing::HasSubstr("term lists"));
    lexicon.start(Platform::Folders::programs() + "/qmlexicon", {"--bogus"});
    ASSERT_TRUE(lexicon.waitForFinished(30'000));
    EXPECT_NE(lexicon.exitCode(), 0);
}

TEST(Lexicon, AProgramThatIsRunningTakesUpTheTermsAsTheyAreAdded)
{
    const TemporaryFolder folder;
    const CPath list = folder.write("Terms.txt", "Zorblax\tn\n");
    QFile::remove(learnedWordsFile());
    const Platform::SpellChecker checker; // As the application's, which was there first.
    ASSERT_TRUE(checker.hasDictionary());
    // Shows that the word is unknown beforehand, so that its acceptance below means something.
    ASSERT_NE(checker.findMisspelling("Zorblax"), std::nullopt);
    Lexicon lexicon({list.qstring()});
    EXPECT_EQ(lexicon.report(), "Added 1 term of “Terms.txt” to Quillmark's word list.");
    // Asked again and again with the event loop running, as the checker may take up the change a
    // little after the report.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !checker.findMisspelling("Zorblax"); }, 5'000));
}

TEST(Lexicon, QuitsByItselfWhenGivenNoFile)
{
    QElapsedTimer clock;
    clock.start();
    QProcess lexicon;
    lexicon.start(Platform::Folders::programs() + "/qmlexicon");
    ASSERT_TRUE(lexicon.waitForFinished(30'000));
    // The program must stay up for a while rather than vanish as it starts; the clock also counts
    // the time taken to start it.
    EXPECT_GE(clock.elapsed(), 1'500);
    EXPECT_EQ(lexicon.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lexicon.exitCode(), 0);
}
