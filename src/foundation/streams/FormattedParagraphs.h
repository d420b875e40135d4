#pragma once

#include "foundation/streams/PrintStream.h"
#include "foundation/text/CStyledString.h"
#include "services/IFormatServiceCallback.h"

// Collects the pieces of one formatted record or citation, as the engine delivers them, into paragraphs.
class FormattedParagraphs {
public:
    using TextAttributes = OVServices::IFormatServiceCallback::TextAttributes;

    void add(std::string_view utf8, const TextAttributes& attributes);
    bool empty() const { return m_paragraphs.empty(); }
    // Writes the paragraphs, the last ended with a CR like the others, and forgets them.
    void writeTo(PrintStream::IStream& stream);

private:
    struct Paragraph {
        CStyledString text;
        bool hangs = false;
    };

    std::vector<Paragraph> m_paragraphs;
};
