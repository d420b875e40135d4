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
        m_process.kill();
        m_process.waitForFinished();
    }

    QString report()
    {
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

class TermListTest : public testing::TestWithParam<TermList> {};

} // namespace

TEST_P(TermListTest, TeachesTheFirstColumnAndReportsTheCount)
{
    const TemporaryFolder folder;
    const CPath list = folder.write("Terms.txt", GetParam().bytes);
    Lexicon lexicon({list.qstring()});
    const QStringList expected(GetParam().terms.begin(), GetParam().terms.end());
    EXPECT_EQ(lexicon.report(),
              QString("Successfully added %1 terms to system dictionary.").arg(GetParam().terms.size()));
    EXPECT_THAT(learnedWords(), ElementsAreArray(expected));

    const Platform::SpellChecker checker; // As the application's reads them at its start.
    ASSERT_TRUE(checker.hasDictionary());
    for (const QString& term : expected)
        EXPECT_EQ(checker.findMisspelling(term), std::nullopt) << term.toStdString();
}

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
                    TermList{"ByteOrderMark", "\xEF\xBB\xBFZorblax\tn\n", {"Zorblax"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lexicon, AddsNothingFromWhatIsNotUtf8OrCannotBeRead)
{
    const TemporaryFolder folder;
    const CPath latin1 = folder.write("Latin1.txt", "Zorblax\tn\nQu\xE9xine\tn\n");
    {
        Lexicon lexicon({latin1.qstring()});
        EXPECT_EQ(lexicon.report(), "“Latin1.txt” is not UTF-8 text, so no terms were added.");
    }
    EXPECT_THAT(learnedWords(), IsEmpty());
    Lexicon missing({(folder / "Missing.txt").qstring()});
    EXPECT_THAT(missing.report().toStdString(), testing::StartsWith("“Missing.txt” could not be read"));
}

TEST(Lexicon, AProgramThatIsRunningTakesUpTheTermsAsTheyAreAdded)
{
    const TemporaryFolder folder;
    const CPath list = folder.write("Terms.txt", "Zorblax\tn\n");
    QFile::remove(learnedWordsFile());
    const Platform::SpellChecker checker; // As the application's, which was there first.
    ASSERT_TRUE(checker.hasDictionary());
    ASSERT_NE(checker.findMisspelling("Zorblax"), std::nullopt);
    Lexicon lexicon({list.qstring()});
    EXPECT_EQ(lexicon.report(), "Successfully added 1 terms to system dictionary.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !checker.findMisspelling("Zorblax"); }, 5'000));
}

TEST(Lexicon, QuitsByItselfWhenGivenNoFile)
{
    QElapsedTimer clock;
    clock.start();
    QProcess lexicon;
    lexicon.start(Platform::Folders::programs() + "/qmlexicon");
    ASSERT_TRUE(lexicon.waitForFinished(30'000));
    EXPECT_GE(clock.elapsed(), 1'500);
    EXPECT_EQ(lexicon.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lexicon.exitCode(), 0);
}
