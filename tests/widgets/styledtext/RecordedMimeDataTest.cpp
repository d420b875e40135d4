#include "widgets/styledtext/RecordedMimeData.h"
#include "platform/Folders.h"
#include "platform/clipboard/X11ClipboardOwner.h"
#include "support/display/ClipboardManager.h"
#include "support/display/ClipboardReader.h"
#include "support/display/TestDisplay.h"

#include <QDir>
#include <QProcess>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
