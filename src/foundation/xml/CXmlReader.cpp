#include "foundation/xml/CXmlReader.h"

#include "foundation/files/CFileUtils.h"
#include "foundation/text/CStringConverter.h"

// The library reads DTDs, but its header declares what bounds their entities only where this is defined.
#define XML_DTD 1
#include <expat.h>

#include <exception>

namespace Orvane {
namespace {

constexpr std::size_t kLargestPiece = 1 << 28; // Expat counts bytes in an int.

using ExpatPtr = std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)>;

bool parseBytes(XML_Parser parser, std::string_view bytes, bool last)
{
    do {
        const std::string_view piece = bytes.substr(0, kLargestPiece);
        bytes.remove_prefix(piece.size());
        if (XML_Parse(parser, piece.data(), static_cast<int>(piece.size()), last && bytes.empty()) !=
            XML_STATUS_OK)
            return false;
    } while (!bytes.empty());
    return true;
}

// Expat itself knows only Unicode and Latin-1; this adds every other encoding of one byte to a character.
int describeEncoding(void*, const XML_Char* name, XML_Encoding* description)
{
    const CP::CStringConverter converter(name);
    if (!converter.is_single_byte())
        return XML_STATUS_ERROR;
    for (int byte = 0; byte < static_cast<int>(std::size(description->map)); ++byte) {
        const std::wstring character = converter.decode(std::string(1, static_cast<char>(byte)));
        description->map[byte] = character.size() == 1 ? character[0] : -1;
    }
    return XML_STATUS_OK;
}

} // namespace

class CXmlReader::Parser {
public:
    Parser(XmlHandler& handler, XML_OPTS options) : m_handler(handler)
    {
        if (!m_expat)
            throw std::bad_alloc();
        XML_SetUserData(expat(), this);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(expat(), kMostExpansion);
        XML_SetUnknownEncodingHandler(expat(), describeEncoding, nullptr);
        XML_SetElementHandler(expat(), relay<&Parser::startElement>, relay<&Parser::endElement>);
        XML_SetCharacterDataHandler(expat(), relay<&Parser::characters>);
        XML_SetEntityDeclHandler(expat(), relay<&Parser::entityDeclared>);
        if (options == XML_OPTS::ExternalEntities) {
            XML_SetParamEntityParsing(expat(), XML_PARAM_ENTITY_PARSING_ALWAYS);
            XML_SetExternalEntityRefHandler(expat(), readExternalEntity);
        }
    }

    XML_Parser expat() const { return m_expat.get(); }

    // Expat reads a token that a piece ends inside of again from its start with each piece that follows, so
    // that a file of one long token, read a block at a time, took time that grew with its square: 8.6 s for
    // 32 MB. The pieces that follow such a token are held until they are as long as what it holds of it.
    bool read(std::string_view bytes, bool last)
    {
        if (!last && m_held.size() + bytes.size() < unfinished()) {
            m_held += bytes;
            return !m_halted;
        }
        if (!m_held.empty())
            bytes = m_held += bytes;
        const bool wellFormed = !m_halted && parseBytes(expat(), bytes, last);
        m_fed += bytes.size();
        m_held.clear();
        if (m_thrown)
            std::rethrow_exception(std::exchange(m_thrown, nullptr));
        if (!wellFormed && !m_halted)
            fail(XML_ErrorString(XML_GetErrorCode(expat())));
        return !m_halted;
    }

    void halt()
    {
        m_halted = true;
        XML_StopParser(expat(), XML_FALSE);
    }

    bool stopped = false;
    std::string error;

private:
    // Read a block at a time, so that a file that never ends, as a device, fails at its first bad byte.
    static int readExternalEntity(XML_Parser parent, const XML_Char* context, const XML_Char*,
                                  const XML_Char* systemId, const XML_Char*)
    {
        const auto& self = *static_cast<const Parser*>(XML_GetUserData(parent));
        const ExpatPtr child(XML_ExternalEntityParserCreate(parent, context, nullptr), XML_ParserFree);
        if (!child)
            return XML_STATUS_ERROR;
        const auto parse = [&](std::string_view block) {
            return !self.m_halted && parseBytes(child.get(), block, false);
        };
        const bool read = CP::CFileUtils::read_blocks(systemId, parse) && parseBytes(child.get(), {}, true);
        return read ? XML_STATUS_OK : XML_STATUS_ERROR;
    }

    // No exception may pass through expat, and it still reports an event or two after being stopped.
    template <auto method, class... Arguments>
    static void relay(void* data, Arguments... arguments)
    {
        auto& self = *static_cast<Parser*>(data);
        try {
            if (!self.m_halted)
                (self.*method)(arguments...);
        } catch (...) {
            self.m_thrown = std::current_exception();
            self.halt();
        }
    }

    // The bytes of the token that the last piece ended inside of.
    std::size_t unfinished() const
    {
        const XML_Index start = XML_GetCurrentByteIndex(expat());
        return start < 0 ? 0 : m_fed - static_cast<std::size_t>(start);
    }

    void fail(std::string_view reason)
    {
        error = std::string(reason) + " (line " + std::to_string(XML_GetCurrentLineNumber(expat())) + ')';
        halt();
    }

    void startElement(const XML_Char* name, const XML_Char** attributes)
    {
        if (++m_depth > kMaxDepth)
            return fail("elements are nested too deeply");
        m_attributes.clear();
        for (; *attributes; attributes += 2)
            m_attributes.push_back({attributes[0], attributes[1]});
        m_handler.startElement(name, XmlAttributeList(m_attributes));
    }

    void endElement(const XML_Char* name)
    {
        --m_depth;
        m_handler.endElement(name);
    }

    void characters(const XML_Char* text, int length)
    {
        m_handler.characters(std::string_view(text, length));
    }

    void entityDeclared(const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                        const XML_Char*, const XML_Char*)
    {
        if (++m_entities > kMostEntities)
            fail("the document declares too many entities");
    }

    XmlHandler& m_handler;
    ExpatPtr m_expat{XML_ParserCreate(nullptr), XML_ParserFree};
    std::vector<XmlAttributeList::Attribute> m_attributes;
    std::exception_ptr m_thrown;
    std::string m_held;
    std::size_t m_fed = 0;
    int m_depth = 0;
    int m_entities = 0;
    bool m_halted = false;
};

std::optional<std::string_view> XmlAttributeList::find(std::string_view name) const
{
    const auto found = std::ranges::find(m_attributes, name, &Attribute::name);
    return found == m_attributes.end() ? std::nullopt : std::optional(found->value);
}

CXmlReader::CXmlReader(XmlHandler& handler, XML_OPTS options)
    : m_parser(std::make_unique<Parser>(handler, options))
{
}

CXmlReader::~CXmlReader() = default;

bool CXmlReader::parse(std::string_view bytes)
{
    return m_parser->read(bytes, true);
}

bool CXmlReader::feed(std::string_view bytes)
{
    return m_parser->read(bytes, false);
}

bool CXmlReader::parseFile(const CPath& file)
{
    if (CP::CFileUtils::read_blocks(file, [this](std::string_view block) { return feed(block); }))
        return parse();
    if (error().empty() && !stopped())
        m_parser->error = "Can't open XML input file " + file.utf8();
    return false;
}

void CXmlReader::stop()
{
    m_parser->stopped = true;
    m_parser->halt();
}

bool CXmlReader::stopped() const
{
    return m_parser->stopped;
}

const std::string& CXmlReader::error() const
{
    return m_parser->error;
}

std::int64_t CXmlReader::line() const
{
    return static_cast<std::int64_t>(XML_GetCurrentLineNumber(m_parser->expat()));
}

std::int64_t CXmlReader::byteIndex() const
{
    return XML_GetCurrentByteIndex(m_parser->expat());
}

} // namespace Orvane
