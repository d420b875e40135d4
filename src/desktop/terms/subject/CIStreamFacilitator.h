#pragma once

#include "foundation/streams/PrintStream.h"
#include "services/IRecordList.h"

#include <string>

// Where a subject bibliography goes: a stream for a file, the printer or the window's text. It numbers the
// references on from term to term.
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
    void WriteStyledText(const std::vector<Piece>& pieces);
    // In the style of that name or path, numbered from the running number on.
    void WriteRecList(const OVServices::IRecordList& records, const std::wstring& style);

    std::int64_t runningNumber = 1;

private:
    PrintStream::IStream& m_stream;
    PrintStream::Font m_font;
};
