#pragma once

#include "foundation/text/TextStyle.h"

#include <string_view>
#include <vector>

// How formatted text leaves the program: a data source writes paragraphs to a stream, which turns them
// into a file format or a document on screen. Lengths are in twips.
namespace PrintStream {

inline constexpr int kTwipsPerInch = 1440;

enum class OutputFormat {
    Rtf = 3,
    RtfUtf8 = 4, // \urtf1: other characters than ASCII are UTF-8, not escapes.
    Html = 5,
    Latin1Text = 6,
    Utf8Text = 7,
    WideText = 8, // 32 bits to a character, little-endian.
    Utf8TextWithMark = 9,
    RecordXml = 10, // Only through SaveRecordList.
};

// An empty name and a size of 0 stand for the page layout's.
using Font = TextStyle;

enum class Alignment { Left, Centered, Right, Justified };
enum class LineSpacing { Single, OneAndAHalf, Double };

struct TabStop {
    enum class Alignment { Left, Centered, Right, Decimal };

    int position = 0;
    Alignment alignment = Alignment::Left;

    bool operator==(const TabStop&) const = default;
};

struct Paragraph {
    static constexpr std::size_t kMaxTabStops = 20;
    static constexpr int kMaxSpaceAfter = 3;

    int leftIndent = 0;
    int rightIndent = 0;
    int firstLineIndent = 0; // From the left indent; negative to hang.
    Alignment alignment = Alignment::Left;
    LineSpacing lineSpacing = LineSpacing::Single;
    int spaceAfter = 0; // In steps: one line, one and a half, two.
    std::vector<TabStop> tabStops;

    bool operator==(const Paragraph&) const = default;
};

struct PageLayout {
    int topMargin = kTwipsPerInch;
    int leftMargin = kTwipsPerInch * 5 / 4;
    int bottomMargin = kTwipsPerInch;
    int rightMargin = kTwipsPerInch * 5 / 4;
    bool titlePage = false;
    Font defaultFont{.size = 12, .font = FontName(L"Times New Roman")};
};

// CR ends a paragraph, LF a line and FF a page.
class IStream {
public:
    virtual ~IStream() = default;
    virtual void Open(const PageLayout& layout) = 0;
    virtual void Write(std::wstring_view text) = 0;
    virtual void Close() = 0;
    virtual void SetFont(const Font& font) = 0;
    virtual void SetParagraph(const Paragraph& paragraph) = 0;
};

// Opens the stream in Begin and closes it in its last step. It throws when it can't finish.
class IDataSource {
public:
    virtual ~IDataSource() = default;
    virtual bool Begin(IStream& stream) = 0;
    // False after the last step.
    virtual bool DoNext(IStream& stream) = 0;
};

} // namespace PrintStream
