#pragma once

#include "foundation/files/CPath.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Orvane {

// The attributes of a start tag, in document order. Valid only during the handler's call.
class XmlAttributeList {
public:
    struct Attribute {
        std::string_view name, value;
    };

    explicit XmlAttributeList(std::span<const Attribute> attributes) : m_attributes(attributes) {}

    std::optional<std::string_view> find(std::string_view name) const;
    // Empty when absent.
    std::string_view value(std::string_view name) const { return find(name).value_or(""); }
    auto begin() const { return m_attributes.begin(); }
    auto end() const { return m_attributes.end(); }

private:
    std::span<const Attribute> m_attributes;
};

// Is told of a document as it is read. All text is UTF-8, and names keep the prefix that they were
// written with. What a handler throws ends the reading and reaches the reader's caller.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void startElement(std::string_view name, const XmlAttributeList& attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
    // One run of text may come in several pieces.
    virtual void characters(std::string_view text) = 0;
};

enum class XML_OPTS {
    Default,
    // Reads the files that the document's external entities name. Never for text from a peer or a library.
    ExternalEntities
};

// Reads one XML document of any size without keeping it. For small ones CXMLTree is handier.
// The reading calls answer false for malformed text, for nesting beyond kMaxDepth, for more entities declared
// than kMostEntities, for entities that expand the document beyond kMostExpansion, and after stop().
class CXmlReader {
public:
    static constexpr int kMaxDepth = 1000;
    // Expat expands an entity that names another inside the one that names it: a chain of 30,000, in a
    // document of less than a megabyte, ran out of the stack. Documents declare a few hundred at most.
    static constexpr int kMostEntities = 1000;
    // How many times as long as the document its text may be with its entities expanded, once that is past
    // 8 MB. Expat allows a hundredfold, which made 3.2 GB of a citation of 11 MB; nothing we read needs it.
    static constexpr float kMostExpansion = 4;

    explicit CXmlReader(XmlHandler& handler, XML_OPTS options = XML_OPTS::Default);
    ~CXmlReader();

    // The whole document, or the end of one that was begun with feed.
    bool parse(std::string_view bytes = {});
    // The next piece of the document; it may end anywhere.
    bool feed(std::string_view bytes);
    bool parseFile(const CPath& file);
    // For the handler, when it has seen enough or the user has cancelled.
    void stop();
    bool stopped() const;

    // Why the reading failed, with the line.
    const std::string& error() const;
    // Where the event that is being handled starts.
    std::int64_t line() const;
    std::int64_t byteIndex() const;

private:
    class Parser;
    std::unique_ptr<Parser> m_parser;
};

} // namespace Orvane
