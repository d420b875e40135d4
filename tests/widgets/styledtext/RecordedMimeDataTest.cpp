#include "widgets/styledtext/RecordedMimeData.h"
#include "platform/clipboard/X11ClipboardOwner.h"
#include "support/display/ClipboardReader.h"
#include "support/display/TestDisplay.h"

#include <gtest/gtest.h>

namespace {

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

} // namespace
