#include "foundation/record/RecordXmlReader.h"

#include "foundation/record/RecordXmlElements.h"
#include "foundation/text/StyledTextXml.h"
#include "foundation/text/Utf8.h"

#include <expat.h>

using namespace RecordXml;

namespace {

constexpr std::size_t kPieceSize = 1 << 16;

bool isPeriodical(Group group)
{
    return group == Group::Periodical || group == Group::AltPeriodical;
}

// A field is found in any group, but a periodical's name only in its own.
const FieldElement* findField(std::string_view name, Group group)
{
    static const auto byName = [] {
        std::unordered_multimap<std::string_view, const FieldElement*> elements;
        for (const FieldElement& element : kFieldElements)
            elements.emplace(element.name, &element);
        return elements;
    }();
    for (auto [found, end] = byName.equal_range(name); found != end; ++found) {
        if (!isPeriodical(found->second->group) || found->second->group == group)
            return found->second;
    }
    return nullptr;
}

std::string_view attribute(const char** attributes, std::string_view name)
{
    for (; *attributes; attributes += 2) {
        if (*attributes == name)
            return attributes[1];
    }
    return {};
}

// Turns the parser's events into records.
class RecordBuilder {
public:
    void start(std::string_view name, const char** attributes)
    {
        m_open.push_back(childOf(m_open.back(), name, attributes));
    }

    void characters(std::string_view utf8)
    {
        const Element& element = m_open.back();
        if (element.role >= Role::Text)
            m_text.AddStyledText(Common::UTF8ToWide(utf8), element.style);
    }

    // True when it was a record that ended.
    bool end()
    {
        const Element element = m_open.back();
        m_open.pop_back();
        store(element);
        return element.role == Role::Record;
    }

    QMRecord& record() { return m_record; }

private:
    // Those from Text on collect the characters inside them.
    enum class Role { Wrapper, Skipped, Record, Group, Keys, List, Text, Field, Type, Key, Added, Updated };

    struct Element {
        Role role = Role::Skipped;
        Group group = Group::Record;
        const FieldElement* field = nullptr;
        TextStyle style = {};
    };

    Element childOf(const Element& parent, std::string_view name, const char** attributes)
    {
        switch (parent.role) {
        case Role::Wrapper: return {name == kRecord ? Role::Record : Role::Wrapper};
        case Role::Record:
        case Role::Group: return memberOf(parent.group, name, attributes);
        case Role::Keys: return name == kKey ? startKey(attributes) : Element{};
        case Role::List: return name == parent.field->item ? startItem() : Element{};
        case Role::Field:
        case Role::Text: return styledText(parent.style, attributes);
        default: return {};
        }
    }

    Element memberOf(Group group, std::string_view name, const char** attributes)
    {
        if (const FieldElement* field = findField(name, group))
            return {.role = field->item.empty() ? Role::Field : Role::List, .field = field};
        const auto inner = std::ranges::find(kGroupElements, name, &GroupElement::name);
        if (inner != std::end(kGroupElements))
            return {Role::Group, inner->group};
        if (name == kReferenceType) {
            m_record.SetReferenceTypeName(Common::UTF8ToWide(attribute(attributes, "name")));
            return {Role::Type};
        }
        if (name == kForeignKeys)
            return {Role::Keys};
        return {name == kAdded ? Role::Added : name == kUpdated ? Role::Updated : Role::Skipped};
    }

    Element startKey(const char** attributes)
    {
        if (attribute(attributes, "app") != kOwnApplication)
            return {};
        m_record.SetField(Field::SourceLibraryId, Common::UTF8ToWide(attribute(attributes, "db-id")));
        if (const std::string timestamp(attribute(attributes, "timestamp")); !timestamp.empty())
            m_record.SetTimestamps(
                {std::strtoll(timestamp.c_str(), nullptr, 10), m_record.GetTimestamps().updated});
        return {Role::Key};
    }

    Element startItem()
    {
        if (!m_text.empty())
            m_text.AddStyledText(L"\r", {});
        return {Role::Text};
    }

    static Element styledText(TextStyle style, const char** attributes)
    {
        for (; *attributes; attributes += 2)
            ApplyStyleAttribute(style, attributes[0], attributes[1]);
        return {.role = Role::Text, .style = style};
    }

    void store(const Element& element)
    {
        const auto [added, updated] = m_record.GetTimestamps();
        switch (element.role) {
        case Role::List:
        case Role::Field:
            if (!m_text.empty())
                m_record.SetField(element.field->field, takeText());
            break;
        case Role::Key: m_record.SetField(Field::SourceRecordNumber, takeText()); break;
        case Role::Type: m_record.SetReferenceType(static_cast<RefType>(takeNumber())); break;
        case Role::Added: m_record.SetTimestamps({takeNumber(), updated}); break;
        case Role::Updated: m_record.SetTimestamps({added, takeNumber()}); break;
        default: break;
        }
    }

    CStyledString takeText() { return std::exchange(m_text, {}); }
    std::int64_t takeNumber() { return std::wcstoll(takeText().text().c_str(), nullptr, 10); }

    std::vector<Element> m_open = {{Role::Wrapper}};
    QMRecord m_record;
    CStyledString m_text;
};

} // namespace

class RecordXmlReader::Parser {
public:
    explicit Parser(Receiver receiver) : m_receiver(std::move(receiver))
    {
        if (!m_expat)
            throw std::bad_alloc();
        XML_SetUserData(expat(), this);
        XML_SetStartElementHandler(expat(), [](void* self, const char* name, const char** attributes) {
            guarded(self, [&](Parser& parser) { parser.m_builder.start(name, attributes); });
        });
        XML_SetCharacterDataHandler(expat(), [](void* self, const char* text, int length) {
            guarded(self,
                    [&](Parser& parser) { parser.m_builder.characters(std::string_view(text, length)); });
        });
        XML_SetEndElementHandler(expat(),
                                 [](void* self, const char*) { guarded(self, &Parser::endElement); });
    }

    Result parse(std::string_view piece, bool last)
    {
        const XML_Status status = XML_Parse(expat(), piece.data(), static_cast<int>(piece.size()), last);
        if (m_exception)
            std::rethrow_exception(std::exchange(m_exception, nullptr));
        return m_stopped ? Result::Stopped : status == XML_STATUS_OK ? Result::Ok : Result::Malformed;
    }

    XML_Parser expat() const { return m_expat.get(); }
    const QMRecord& record() { return m_builder.record(); }

private:
    // No exception may pass through the C parser.
    template <class Action>
    static void guarded(void* self, Action action)
    {
        Parser& parser = *static_cast<Parser*>(self);
        try {
            if (!parser.m_stopped)
                std::invoke(action, parser);
        } catch (...) {
            parser.m_exception = std::current_exception();
            parser.stop();
        }
    }

    void endElement()
    {
        if (m_builder.end() && !m_receiver(std::exchange(m_builder.record(), {})))
            stop();
    }

    void stop()
    {
        m_stopped = true;
        XML_StopParser(expat(), XML_FALSE);
    }

    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> m_expat{XML_ParserCreate(nullptr),
                                                                         XML_ParserFree};
    Receiver m_receiver;
    RecordBuilder m_builder;
    std::exception_ptr m_exception;
    bool m_stopped = false;
};

RecordXmlReader::RecordXmlReader(Receiver receiver) : m_parser(std::make_unique<Parser>(std::move(receiver)))
{
}

RecordXmlReader::~RecordXmlReader() = default;

RecordXmlReader::Result RecordXmlReader::read(std::string_view xml)
{
    return feed(xml, true);
}

RecordXmlReader::Result RecordXmlReader::read(std::istream& in)
{
    std::string piece(kPieceSize, '\0');
    while (true) {
        in.read(piece.data(), std::ssize(piece));
        if (in.bad() || (in.fail() && !in.eof()))
            return Result::Unreadable;
        const Result result = feed(std::string_view(piece.data(), in.gcount()), in.eof());
        if (result != Result::Ok || in.eof())
            return result;
    }
}

RecordXmlReader::Result RecordXmlReader::feed(std::string_view piece, bool last)
{
    // The parser copies what it is given, and counts in int.
    for (; piece.size() > kPieceSize; piece.remove_prefix(kPieceSize)) {
        if (const Result result = m_parser->parse(piece.substr(0, kPieceSize), false); result != Result::Ok)
            return result;
    }
    return m_parser->parse(piece, last);
}

std::int64_t RecordXmlReader::bytesRead() const
{
    return std::max<std::int64_t>(XML_GetCurrentByteIndex(m_parser->expat()), 0);
}

int RecordXmlReader::line() const
{
    return static_cast<int>(XML_GetCurrentLineNumber(m_parser->expat()));
}

const QMRecord& RecordXmlReader::unfinishedRecord() const
{
    return m_parser->record();
}
