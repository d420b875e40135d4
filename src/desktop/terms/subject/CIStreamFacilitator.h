#pragma once

#include "foundation/streams/PrintStream.h"
#include "services/IFormatRecordListService.h"

#include <functional>

#include <string>

// Where a subject bibliography goes: a stream for a file, the printer or the window's text.
class CIStreamFacilitator {
public:
    struct Piece {
        std::wstring text;
        std::uint16_t face = 0;
    };

    CIStreamFacilitator(PrintStream::IStream& stream, PrintStream::Font font) : m_stream(stream), m_font(font)
    {
    }

    // The title, centred, then the paragraph of the references, which hangs by half an inch.
    void Init(const std::wstring& title);
    // The paragraph of the references, where a part of the text begins without the title.
    void BeginBody();
    void WriteStyledText(const std::vector<Piece>& pieces);
    // Each list in the style of that name or path, numbered from its own starting number on, after what
    // `beginList` writes for it, and with `eachRecord` before each of its records after the first too.
    void WriteRecLists(std::span<const OVServices::IFormatRecordListService::ListToFormat> lists,
                       const std::wstring& style, const std::function<void(int index)>& beginList,
                       bool eachRecord = false);

private:
    PrintStream::IStream& m_stream;
    PrintStream::Font m_font;
};
