/*
 * Turns the events of an XML parser into records and hands each to a callback as its element ends,
 * so that one record at a time is held. The parser object forwards events to a builder, which
 * keeps a stack of open elements. An element's role follows from its parent's role and its own
 * name, and decides whether the text inside is collected. Collected text goes through one buffer,
 * which is emptied into the record when a field, list or number ends; the items of a list share it
 * until the list closes.
 */
#include "foundation/record/RecordXmlReader.h"

#include "foundation/record/RecordXmlElements.h"
#include "foundation/text/StyledTextXml.h"
#include "foundation/text/Utf8.h"
#include "foundation/xml/CXmlReader.h"

#include <cwctype>

using namespace RecordXml;
using Orvane::XmlAttributeList;

namespace {

bool isPeriodical(Group group)
{
    return group == Group::Periodical || group == Group::AltPeriodical;
}

// A field is found in any group, but a periodical's name only in its own.
const FieldElement* findField(std::string_view name, Group group)
{
    // Built once, on the first call; its keys and pointers refer to the constexpr table and so
    // stay valid. It is a multimap because full-title and the abbr names have two rows each.
    static const auto byName = [] {
        std::unordered_multimap<std::string_view, const FieldElement*> elements;
        for (const FieldElement& element : kFieldElements)
            elements.emplace(element.name, &element);
        return elements;
    }();
    for (auto [found, end] = byName.equal_range(name); found != end; ++found) {
        // So "title" is found even directly under the record, while "abbr-1" under titles yields
        // nothing and is skipped.
        if (!isPeriodical(found->second->group) || found->second->group == group)
            return found->second;
    }
    return nullptr;
}

// Turns the parser's events into records.
class RecordBuilder {
public:
    void start(std::string_view name, const XmlAttributeList& attributes)
    {
        m_open.push_back(childOf(m_open.back(), name, attributes));
    }

    void characters(std::string_view utf8)
    {
        const Element& element = m_open.back();
        // Depends on the order of Role. Indentation between fields or between a list's items falls
        // to earlier roles and is dropped.
        if (element.role >= Role::Text) {
            const std::wstring text = Common::UTF8ToWide(utf8);
            // Accumulated, so that an item that comes in several pieces counts as wrapped if one
            // of them has a line break. Outside a list item, as in an abstract, line breaks stay.
            m_itemIsWrapped = m_itemIsWrapped || (m_inItem && text.find_first_of(L"\r\n") != text.npos);
            m_text.AddStyledText(text, element.style);
        }
    }

    // True when it was a record that ended.
    bool end()
    {
        // A copy, because pop_back destroys the entry that store still needs.
        const Element element = m_open.back();
        m_open.pop_back();
        // True only when a list's item has just closed: a styled part inside an item has a Text
        // parent, and an unknown child of a list never set m_inItem. The exchanges also clear the
        // flags for the next item. Joining must happen before another item is appended, as it
        // works from m_itemStart to the end of the text.
        if (m_open.back().role == Role::List && std::exchange(m_inItem, false) &&
            std::exchange(m_itemIsWrapped, false))
            joinItemLines();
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
        // Set for the roles Field and List only.
        const FieldElement* field = nullptr;
        TextStyle style = {};
    };

    Element childOf(const Element& parent, std::string_view name, const XmlAttributeList& attributes)
    {
        switch (parent.role) {
        // Elements around the records may have any name and depth.
        case Role::Wrapper: return {name == kRecord ? Role::Record : Role::Wrapper};
        case Role::Record:
        case Role::Group: return memberOf(parent.group, name, attributes);
        case Role::Keys: return name == kKey ? startKey(attributes) : Element{};
        case Role::List: return name == parent.field->item ? startItem() : Element{};
        // Inside a text, any element counts as styling whatever its name, and starts from the
        // style around it.
        case Role::Field:
        case Role::Text: return styledText(parent.style, attributes);
        default: return {};
        }
    }

    Element memberOf(Group group, std::string_view name, const XmlAttributeList& attributes)
    {
        if (const FieldElement* field = findField(name, group))
            return {.role = field->item.empty() ? Role::Field : Role::List, .field = field};
        const auto inner = std::ranges::find(kGroupElements, name, &GroupElement::name);
        if (inner != std::end(kGroupElements))
            return {Role::Group, inner->group};
        if (name == kReferenceType) {
            // The name is an attribute and so is set at the opening; the number is the element's
            // text and follows in store.
            m_record.SetReferenceTypeName(Common::UTF8ToWide(attributes.value("name")));
            return {Role::Type};
        }
        if (name == kForeignKeys)
            return {Role::Keys};
        return {name == kAdded ? Role::Added : name == kUpdated ? Role::Updated : Role::Skipped};
    }

    Element startKey(const XmlAttributeList& attributes)
    {
        if (attributes.value("app") != kOwnApplication)
            return {};
        m_record.SetField(Field::SourceLibraryId, Common::UTF8ToWide(attributes.value("db-id")));
        // Without a timestamp, the date added stays as it was. SetTimestamps takes both times, so
        // the updated one is passed back unchanged.
        if (const std::string timestamp(attributes.value("timestamp")); !timestamp.empty())
            m_record.SetTimestamps(
                {std::strtoll(timestamp.c_str(), nullptr, 10), m_record.GetTimestamps().updated});
        return {Role::Key};
    }

    Element startItem()
    {
        // The separator waits until there is text before it: after "Smith" comes a carriage
        // return, and "Jones" starts at 6. An empty first item leaves no line.
        if (!m_text.empty())
            m_text.AddStyledText(L"\r", {});
        m_itemStart = m_text.length();
        m_inItem = true;
        return {Role::Text};
    }

    // An item, such as an author, is one line: where the writer wrapped it, a space. In one pass over the
    // item alone, as it may come with a great many lines and after a great many items.
    void joinItemLines()
    {
        // A reference into m_text, which must therefore stay untouched until `joined` is complete.
        const std::wstring& text = m_text.text();
        const auto itemStart = static_cast<std::size_t>(m_itemStart);
        enum class Fate : char { Kept, Dropped, Space };
        std::vector<Fate> fates(text.size() - itemStart, Fate::Kept);
        const auto isSpace = [&](std::size_t at) { return std::iswspace(text[at]) != 0; };
        // Take "Smith,", a line feed, two blanks and "John": the whitespace at 6 to 8 holds a line
        // break, so 6 becomes Space, 7 and 8 are Dropped, and the result is "Smith, John".
        // Whitespace without a line break is kept as it is.
        for (std::size_t start = itemStart; start < text.size();) {
            std::size_t end = start;
            while (end < text.size() && isSpace(end))
                ++end;
            if (end == start) {
                ++start;
                continue;
            }
            if (std::any_of(text.begin() + start, text.begin() + end,
                            [](wchar_t c) { return c == L'\r' || c == L'\n'; })) {
                std::fill(fates.begin() + (start - itemStart), fates.begin() + (end - itemStart),
                          Fate::Dropped);
                // At either edge of the item no space remains.
                if (start > itemStart && end < text.size())
                    fates[start - itemStart] = Fate::Space;
            }
            start = end;
        }
        // The item's runs, from the last.
        std::vector<std::pair<std::size_t, TextStyle>> starts;
        std::size_t end = text.size();
        // Relies on the run lengths adding up to the text's length. The run that straddles the
        // item's start is cut there: with itemStart 6 and two runs of 10, `starts` gets 10, then
        // 6.
        for (auto run = m_text.runs().rbegin(); end > itemStart; end -= run++->length)
            starts.emplace_back(std::max(end - run->length, itemStart), run->style);
        CStyledString joined;
        for (auto run = starts.rbegin(); run != starts.rend(); ++run) {
            const std::size_t runEnd = std::next(run) == starts.rend() ? text.size() : std::next(run)->first;
            for (std::size_t at = run->first; at < runEnd; ++at) {
                if (const Fate fate = fates[at - itemStart]; fate != Fate::Dropped)
                    joined.AddStyledText(fate == Fate::Space ? L" " : std::wstring_view(&text[at], 1),
                                         run->second);
            }
        }
        m_text.Truncate(m_itemStart);
        m_text += joined;
    }

    static Element styledText(TextStyle style, const XmlAttributeList& attributes)
    {
        for (const auto& [name, value] : attributes)
            ApplyStyleAttribute(style, name, value);
        return {.role = Role::Text, .style = style};
    }

    void store(const Element& element)
    {
        // Read first, because each of the two time cases replaces one half and must hand back the
        // other.
        const auto [added, updated] = m_record.GetTimestamps();
        switch (element.role) {
        case Role::List:
        case Role::Field:
            // An element without text leaves the field untouched.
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

    // Leaves the buffer empty, which the next field and the test in startItem rely on.
    CStyledString takeText() { return std::exchange(m_text, {}); }
    // Text that doesn't begin with a number gives 0.
    std::int64_t takeNumber() { return std::wcstoll(takeText().text().c_str(), nullptr, 10); }

    // The wrapper at the bottom is the parent of the root element and is never popped, as ends
    // match starts; back() is therefore always valid.
    std::vector<Element> m_open = {{Role::Wrapper}};
    QMRecord m_record;
    CStyledString m_text;
    // Where the item of a list that is being read, such as one author, starts in m_text.
    int m_itemStart = 0;
    bool m_inItem = false;
    bool m_itemIsWrapped = false;
};

} // namespace

class RecordXmlReader::Parser final : public Orvane::XmlHandler {
public:
    explicit Parser(Receiver receiver) : m_receiver(std::move(receiver)) {}

    void startElement(std::string_view name, const XmlAttributeList& attributes) override
    {
        builder.start(name, attributes);
    }
    void characters(std::string_view text) override { builder.characters(text); }
    void endElement(std::string_view) override
    {
        // The finished record is moved out and an empty one put in its place, so that no field
        // carries over into the next.
        if (builder.end() && !m_receiver(std::exchange(builder.record(), {})))
            xml.stop();
    }

    Result resultOf(bool parsed) const
    {
        // The stop is asked about first, so that a receiver's refusal isn't reported as a failure,
        // whatever the parser answered.
        return xml.stopped() ? Result::Stopped : parsed ? Result::Ok : Result::Failed;
    }

    Orvane::CXmlReader xml{*this};
    RecordBuilder builder;

private:
    Receiver m_receiver;
};

RecordXmlReader::RecordXmlReader(Receiver receiver) : m_parser(std::make_unique<Parser>(std::move(receiver)))
{
}

// Defined here, where Parser is a complete type, as unique_ptr needs to delete it.
RecordXmlReader::~RecordXmlReader() = default;

RecordXmlReader::Result RecordXmlReader::read(std::string_view xml)
{
    return m_parser->resultOf(m_parser->xml.parse(xml));
}

RecordXmlReader::Result RecordXmlReader::readFile(const CPath& file)
{
    return m_parser->resultOf(m_parser->xml.parseFile(file));
}

std::int64_t RecordXmlReader::bytesRead() const
{
    return m_parser->xml.byteIndex();
}

const std::string& RecordXmlReader::error() const
{
    return m_parser->xml.error();
}

// Holds just the elements that had ended; text of a field still open remains in the builder's
// buffer. Between records it is an empty record.
const QMRecord& RecordXmlReader::unfinishedRecord() const
{
    return m_parser->builder.record();
}
