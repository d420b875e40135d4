#pragma once

#include "foundation/xml/CElement.h"
#include "foundation/xml/CXmlReader.h"

namespace Orvane {

// A read-only XML document in memory. Namespace declarations, comments and processing instructions are
// left out. A tree that failed to load, as one that would hold more than kMostBytes, is empty, and nothing
// is found in it.
//
// A path names elements from the root down, L"root.a.b", and may end in an attribute, L"root.a/name".
class CXMLTree {
public:
    // What a tree may make of one document, counted as it is made: for each element, run of text and
    // attribute what it holds at most, for each byte of their text what its wide copy takes as it grows. A
    // reply or a file from elsewhere of some megabytes of tiny elements would take gigabytes; the documents
    // that we read take a few megabytes at most.
    static constexpr std::size_t kMostBytes = std::size_t(256) << 20;
    static constexpr std::size_t kNodeBytes = 192;
    static constexpr std::size_t kTextByteBytes = 8;

    CXMLTree() = default;
    explicit CXMLTree(std::string_view bytes) { set_buffer(bytes); }

    bool set_buffer(std::string_view bytes);
    bool set_file(const CPath& file, XML_OPTS options = XML_OPTS::Default);
    explicit operator bool() const { return static_cast<bool>(m_root); }
    // Why loading failed.
    const std::string& error() const { return m_error; }

    const CElement& root() const { return m_root; }
    // The elements at a path, each once. With an attribute: those that have it, with its value as content.
    CElementCollection select(std::wstring_view path) const;
    // The first of them.
    CElement first(std::wstring_view path) const;

    // Sets the path for the two calls below. False without a document.
    bool set_query(std::wstring path);
    // Adds the matches; true when the collection is not empty afterwards. Unlike select, it gives an element
    // once for each run of its text, with that run as content.
    bool get_collection(CElementCollection& collection, bool clearFirst = true) const;
    // The contents of the matches, joined; true when that is not empty.
    bool get_data(std::wstring& text, wchar_t separator = L'\n') const;

private:
    template <class Read>
    bool load(XML_OPTS options, const Read& read);

    CElement m_root;
    std::wstring m_query;
    std::string m_error;
};

} // namespace Orvane

using Orvane::CElement;
using Orvane::CElementCollection;
using Orvane::CXMLTree;
