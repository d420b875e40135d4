#include "widgets/styledtext/RecordedMimeData.h"
#include "platform/Folders.h"
#include "platform/clipboard/X11ClipboardOwner.h"
#include "support/display/ClipboardManager.h"
#include "support/display/ClipboardReader.h"
#include "support/display/TestDisplay.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace {

using namespace std::chrono_literals;
using namespace PrintStream;

// Paragraphs in two faces, with tabs, a line break, and characters of every length in UTF-8.
class Source : public IDataSource {
public:
    explicit Source(int paragraphs) : m_paragraphs(paragraphs) {}

    bool Begin(IStream& stream) override
    {
        stream.Open({});
        return true;
    }
    bool DoNext(IStream& stream) override
    {
        for (int paragraph = 0; paragraph < m_paragraphs; ++paragraph) {
            stream.SetParagraph({.firstLineIndent = -360 * (paragraph % 2)});
            stream.Write(std::to_wstring(paragraph) + L".\tCafé λ 😀 ");
            stream.SetFont({.face = paragraph % 3 ? Face::Italic : Face::Plain});
            stream.Write(L"Journal of \u2018Things\u2019\n{braces} <b> & \\ ");
            stream.SetFont({});
            stream.Write(std::wstring(80, L'a' + paragraph % 26) + L"\r");
        }
        stream.Close();
        return false;
    }

private:
    int m_paragraphs;
};

TEST(RecordedMimeData, AnotherProgramPastesEachFormatAsOurOwnWindowsDo)
{
    const TestDisplay display;
    const auto owner = Platform::X11ClipboardOwner::connect(display.name());
    ASSERT_TRUE(owner);
    std::map<std::string, QByteArray> expected;
    {
        Source source(30'000); // Its RTF is more than the writer holds in memory.
        const RecordedMimeData data(source);
        for (const QString& type : data.formats())
            expected[type.toStdString()] = data.data(type);
        ASSERT_GT(expected["text/rtf"].size(), 5'000'000);
        ASSERT_TRUE(owner->offer(data.contents()));
    }
    expected["UTF8_STRING"] = expected["text/plain"];
    // As Qt's clipboard converts it.
    expected["STRING"] = expected["TEXT"] = QString::fromUtf8(expected["text/plain"]).toLatin1();
    ASSERT_FALSE(expected["text/plain"].contains('\r'));
    ClipboardReader reader(display.name());
    for (const auto& [target, bytes] : expected)
        EXPECT_TRUE(reader.read(target) == bytes.toStdString()) << target;
}

// Offered fewer types, as a script's bibliography is, another program finds those alone, with the names that
// plain text goes by, and reads them as the full offer writes them.
TEST(RecordedMimeData, OfTheTypesOfferedAnotherProgramFindsThoseAlone)
{
    const TestDisplay display;
    const auto owner = Platform::X11ClipboardOwner::connect(display.name());
    ASSERT_TRUE(owner);
    Source source(50);
    const RecordedMimeData all(source), some(source, {"text/plain", "text/rtf"});
    EXPECT_THAT(some.formats(), testing::UnorderedElementsAre("text/plain", "text/rtf"));
    EXPECT_FALSE(some.hasHtml());
    ASSERT_TRUE(owner->offer(some.contents()));
    ClipboardReader reader(display.name());
    EXPECT_THAT(reader.targets(),
                testing::IsSupersetOf({"text/plain", "UTF8_STRING", "STRING", "TEXT", "text/rtf"}));
    EXPECT_THAT(reader.targets(),
                testing::Not(testing::Contains(testing::AnyOf("text/html", "application/rtf"))));
    for (const char* type : {"text/plain", "text/rtf"}) {
        EXPECT_EQ(some.data(type), all.data(type)) << type;
        EXPECT_TRUE(reader.read(type) == all.data(type).toStdString()) << type;
    }
}

// Each format of a recording of the source.
std::map<QString, QByteArray> formatsOf(int paragraphs)
{
    Source source(paragraphs);
    const RecordedMimeData data(source);
    std::map<QString, QByteArray> formats;
    for (const QString& type : data.formats())
        formats[type] = data.data(type);
    return formats;
}

// Sets an environment variable until it goes.
class Setting {
public:
    Setting(const char* name, const QByteArray& value) : m_name(name), m_before(qgetenv(name))
    {
        m_was = qEnvironmentVariableIsSet(name);
        qputenv(name, value);
    }
    ~Setting() { m_was ? qputenv(m_name, m_before) : qunsetenv(m_name); }

private:
    const char* m_name;
    QByteArray m_before;
    bool m_was = false;
};

TEST(RecordedMimeData, WhereNoTemporaryFileCanBeMadeTheCopyStaysWholeInMemory)
{
    const std::map<QString, QByteArray> fromFile = formatsOf(2'000);
    // Files where the folder of temporary files and its fallback would be made.
    const QTemporaryDir folder;
    for (const QString& name :
         {"quillmark-" + QString::number(::geteuid()), QString("quillmark-temporary")}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QByteArray path = QFile::encodeName(folder.path());
    const Setting temporary("TMPDIR", path), cache("XDG_CACHE_HOME", path);
    ASSERT_FALSE(QFileInfo(Platform::Folders::temporary()).isDir());
    EXPECT_EQ(formatsOf(2'000), fromFile);
}

TEST(RecordedMimeData, ACopyThatItsTemporaryFileCantTakeFailsRatherThanOfferingPartOfIt)
{
    // Any write into a file fails, as on a full disk, and tells no signal.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit none = before;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    Source source(2'000);
    EXPECT_THROW(RecordedMimeData{source}, std::runtime_error);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
}

// A program on the display that copied so many paragraphs and holds a word selected, as a window does.
class CopyingProgram {
public:
    CopyingProgram(const TestDisplay& display, int paragraphs)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(display.name()));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        m_process.setProcessEnvironment(environment);
        m_process.start(QDir::cleanPath(Platform::Folders::programs() + "/../tools/clipboard_peer"),
                        {QString::number(paragraphs)});
        m_process.waitForReadyRead(30'000);
    }
    ~CopyingProgram()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool ready() { return m_process.readLine().trimmed() == "ready"; }
    // How long it took to end, at most a minute.
    std::chrono::steady_clock::duration quit()
    {
        const auto start = std::chrono::steady_clock::now();
        m_process.write("quit\n");
        m_process.waitForFinished(60'000);
        return std::chrono::steady_clock::now() - start;
    }

private:
    QProcess m_process;
};

TEST(RecordedMimeData, AtQuitTheClipboardManagerGetsTheCopyWithinOneBound)
{
    const TestDisplay display;
    struct Case {
        const char* name;
        int paragraphs;
        std::chrono::milliseconds pause;
        bool kept;
    };
    // Read slowly, the copy takes the manager far longer than the program waits for it, and a manager that
    // is still reading the copy answers nothing else.
    for (const Case& row : {Case{"a manager that keeps up", 100, 0ms, true},
                            Case{"a manager that reads slowly", 20'000, 200ms, false}}) {
        const ClipboardManager manager(display.name(), ClipboardManager::Answers::Saving, row.pause);
        CopyingProgram program(display, row.paragraphs);
        ASSERT_TRUE(program.ready()) << row.name;
        ClipboardReader reader(display.name());
        const auto copied = reader.read("text/plain");
        ASSERT_TRUE(copied) << row.name;
        EXPECT_LT(program.quit(), 8s) << row.name << ": the hand-over waits five seconds at most";
        EXPECT_TRUE(manager.asked()) << row.name;
        if (row.kept)
            EXPECT_TRUE(reader.read("text/plain") == copied) << row.name;
    }
}

} // namespace
