/*
 * Turns the events of an XML reader into a tree of nodes and finds elements in it by path. For
 * each load, a TreeBuilder receives the events of the reader it owns, charges each node against a
 * fixed budget before making it, and hangs it below the innermost open element. If reading
 * succeeds, the root handle takes a share in the nodes, which then outlive the builder. The query
 * calls build on select: get_collection splits its matches into runs of text, and get_data joins
 * their contents.
 */
#include "foundation/xml/CXMLTree.h"

#include "foundation/text/Utf8.h"
#include "foundation/xml/XmlNode.h"

#include <deque>

namespace Orvane {
namespace {

using Common::UTF8ToWide;

class TreeBuilder : public XmlHandler {
public:
    explicit TreeBuilder(XML_OPTS options) : reader(*this, options) {}

    CXmlReader reader;
    bool isTooLarge = false;

    // Owns the whole deque while pointing at its first node, which is the root element as nodes
    // are added in document order. There must be a node, so load calls this only after a
    // successful read.
    CElement root() const { return CElement({m_nodes, &m_nodes->front()}); }

    void startElement(std::string_view name, const XmlAttributeList& attributes) override
    {
        // Counted before anything is converted or stored. An element "b" costs 192 + 8 = 200, and
        // an attribute id="7" adds 192 + 3 * 8 = 216. Namespace declarations are charged too,
        // although they are dropped below.
        std::size_t bytes = CXMLTree::kNodeBytes + name.size() * CXMLTree::kTextByteBytes;
        for (const auto& attribute : attributes)
            bytes += CXMLTree::kNodeBytes +
                     (attribute.name.size() + attribute.value.size()) * CXMLTree::kTextByteBytes;
        if (!hold(bytes))
            return;
        std::vector<CAttributes::Entry> entries;
        for (const auto& attribute : attributes) {
            if (attribute.name != "xmlns" && !attribute.name.starts_with("xmlns:"))
                entries.emplace_back(UTF8ToWide(attribute.name), UTF8ToWide(attribute.value));
        }
        XmlNode& element = addNode();
        element.name = UTF8ToWide(name);
        element.attributes = CAttributes(std::move(entries));
        m_open.push_back(&element);
    }

    void endElement(std::string_view) override { m_open.pop_back(); }

    void characters(std::string_view text) override
    {
        const auto& siblings = m_open.back()->children;
        // Text that arrives in several calls becomes one node, charged for the node only once.
        // Each call is converted by itself, so it has to bring whole characters.
        const bool continues = !siblings.empty() && siblings.back()->isText();
        if (!hold((continues ? 0 : CXMLTree::kNodeBytes) + text.size() * CXMLTree::kTextByteBytes))
            return;
        XmlNode& run = continues ? *siblings.back() : addNode();
        run.text += UTF8ToWide(text);
    }

private:
    XmlNode& addNode()
    {
        XmlNode& node = m_nodes->emplace_back();
        if (!m_open.empty()) {
            node.parent = m_open.back();
            m_open.back()->children.push_back(&node);
        }
        return node;
    }

    bool hold(std::size_t bytes)
    {
        // Compared before subtracting, as the unsigned m_left would wrap round. The flag lets load
        // give its own message instead of the reader's.
        if (bytes > m_left) {
            isTooLarge = true;
            reader.stop();
            return false;
        }
        m_left -= bytes;
        return true;
    }

    // A deque, because adding at its end leaves the existing nodes in place: m_open, parent and
    // children all hold plain pointers to them.
    std::shared_ptr<std::deque<XmlNode>> m_nodes = std::make_shared<std::deque<XmlNode>>();
    std::vector<XmlNode*> m_open;
    std::size_t m_left = CXMLTree::kMostBytes;
};

} // namespace

// Clears the whole object first, the query included, so set_query has to come after loading.
template <class Read>
bool CXMLTree::load(XML_OPTS options, const Read& read)
{
    *this = {};
    TreeBuilder builder(options);
    if (read(builder.reader))
        m_root = builder.root();
    m_error = builder.isTooLarge ? "the document is too large to read" : builder.reader.error();
    return static_cast<bool>(m_root);
}

bool CXMLTree::set_buffer(std::string_view bytes)
{
    return load(XML_OPTS::Default, [&](CXmlReader& reader) { return reader.parse(bytes); });
}

bool CXMLTree::set_file(const CPath& file, XML_OPTS options)
{
    return load(options, [&](CXmlReader& reader) { return reader.parseFile(file); });
}

CElementCollection CXMLTree::select(std::wstring_view path) const
{
    const std::size_t slash = path.find(L'/');
    const std::wstring_view elements = path.substr(0, slash);
    const std::size_t stop = elements.find(L'.');
    // The first step has to name the root itself. For "root.a.b/name" the root is asked for "a.b",
    // and "root" alone gives the root.
    if (!m_root || elements.substr(0, stop) != m_root.name())
        return {};
    auto found = stop == path.npos ? CElementCollection{m_root} : m_root.select(elements.substr(stop + 1));
    if (slash != path.npos) {
        const std::wstring_view name = path.substr(slash + 1);
        // Elements without the attribute go first, since attribute() would give them an empty text
        // and they would pass for matches. One whose attribute is present but empty stays.
        std::erase_if(found, [&](const CElement& element) { return !element.attributes().contains(name); });
        for (CElement& element : found)
            element.m_matchedText = &element.attribute(name);
    }
    return found;
}

CElement CXMLTree::first(std::wstring_view path) const
{
    const CElementCollection found = select(path);
    return found.empty() ? CElement() : found.front();
}

bool CXMLTree::set_query(std::wstring path)
{
    m_query = std::move(path);
    return static_cast<bool>(m_root);
}

bool CXMLTree::get_collection(CElementCollection& collection, bool clearFirst) const
{
    if (clearFirst)
        collection.clear();
    for (const CElement& element : select(m_query)) {
        // Compared with the size rather than with empty, as the collection may hold earlier
        // matches. An element without text of its own, or matched by attribute, is added once as
        // it is.
        const std::size_t sizeBefore = collection.size();
        for (const XmlNode* child : element.node().children) {
            // The pointer into the node stays good because the copied handle keeps the document
            // alive.
            if (child->isText() && !element.m_matchedText)
                collection.emplace_back(element).m_matchedText = &child->text;
        }
        if (collection.size() == sizeBefore)
            collection.push_back(element);
    }
    return !collection.empty();
}

bool CXMLTree::get_data(std::wstring& text, wchar_t separator) const
{
    text.clear();
    CElementCollection matches;
    get_collection(matches);
    for (const CElement& match : matches) {
        // Compares addresses, so only the first match goes without a separator. A match with empty
        // content still gets one: two such matches give a lone separator, and the answer is true.
        if (&match != &matches.front())
            text += separator;
        text += match.content();
    }
    return !text.empty();
}

} // namespace Orvane
