/*
 * Turns a document's citations and settings into XML strings and reads them back into the same
 * types. Plain members go through tables that pair a name with a pointer to member: writeMembers
 * walks a table to write, and readMember looks a name up in it and returns the handler that fills
 * the member. Types with lists or nested elements have handlers written out by hand. The handlers
 * hold references to the object being filled and to locals of the load function, which works
 * because LoadObject finishes the reading before it returns. A name or a nesting changed on the
 * store side has to change on the load side too.
 */
#include "citation/xml/CitationXml.h"

#include "citation/xml/RecordKeyXml.h"
#include "foundation/text/StyledTextXml.h"
#include "foundation/xml/CXmlWriter.h"

#include <span>
#include <variant>

namespace WT {
namespace {

// A child element that stands for a member of T.
template <class T>
struct MemberElement {
    std::string_view name;
    // The kind of pointer held here decides both how the member is written and which ReadValue
    // overload reads it, so a member of another type needs a new alternative here and support on
    // both sides.
    std::variant<std::wstring T::*, CStyledString T::*, int T::*, bool T::*> member;
};

// These travel as attributes of a Cite and not as child elements, which is why they are kept apart
// from the table below.
constexpr std::pair<std::string_view, bool Citation::*> kCitationFlags[] = {
    {"ExcludeAuth", &Citation::ExcludeAuth},   {"ExcludeYear", &Citation::ExcludeYear},
    {"AuthorYear", &Citation::AuthorYear},     {"Hidden", &Citation::Hidden},
    {"SharedGroups", &Citation::SharedGroups},
};

// The order of the rows is the order in which the elements are written. RecordXML has no row,
// since it holds XML of its own and loadCitations captures it separately.
constexpr MemberElement<Citation> kCitationElements[] = {
    {"Author", &Citation::Author}, {"Year", &Citation::Year},   {"RecNum", &Citation::RecNum},
    {"IDText", &Citation::IDText}, {"Note", &Citation::Note},   {"Prefix", &Citation::Prefix},
    {"Suffix", &Citation::Suffix}, {"Pages", &Citation::Pages}, {"DisplayText", &Citation::DisplayText},
};

// Storing takes a leading part of this table and loading takes all of it, so the position of a row
// decides whether it is written. A row put in near the top pushes the ones after it across the
// limits below.
constexpr MemberElement<LayoutSpec> kLayoutElements[] = {
    {"Style", &LayoutSpec::Style},
    {"LeftDelim", &LayoutSpec::LeftDelim},
    {"RightDelim", &LayoutSpec::RightDelim},
    {"FontName", &LayoutSpec::FontName},
    {"FontSize", &LayoutSpec::FontSize},
    {"ReflistTitle", &LayoutSpec::ReflistTitle},
    {"StartingRefnum", &LayoutSpec::StartingRefnum},
    {"FirstLineIndent", &LayoutSpec::FirstLineIndent},
    {"HangingIndent", &LayoutSpec::HangingIndent},
    {"LineSpacing", &LayoutSpec::LineSpacing},
    {"SpaceAfter", &LayoutSpec::SpaceAfter},
    // Written for the desktop application only.
    {"HyperlinksEnabled", &LayoutSpec::HyperlinksEnabled},
    {"HyperlinksVisible", &LayoutSpec::HyperlinksVisible},
    {"EnableBibliographyCategories", &LayoutSpec::EnableBibliographyCategories},
    // Never written.
    {"CitationOrder", &LayoutSpec::CitationOrder},
    {"ReflistOrder", &LayoutSpec::ReflistOrder},
    {"NumberReferences", &LayoutSpec::NumberReferences},
    {"ShowRecordID", &LayoutSpec::ShowRecordID},
    {"ShowNotes", &LayoutSpec::ShowNotes},
    {"ShowAbstract", &LayoutSpec::ShowAbstract},
    {"ShowReprint", &LayoutSpec::ShowReprint},
    {"ShowKeywords", &LayoutSpec::ShowKeywords},
};
// Counted from the top of the table: Style is row 1 and SpaceAfter is row 11.
constexpr std::size_t kLayoutElementsForAnyServer = 11;
// The 11 rows before, the two for hyperlinks and the one for categories: 11 + 2 + 1 = 14. Both
// numbers have to follow when rows are added above their limit.
constexpr std::size_t kLayoutElementsForDesktop = 14;

constexpr MemberElement<LayoutDefaultsSpec> kLayoutDefaultsElements[] = {
    {"ReflistTitle", &LayoutDefaultsSpec::ReflistTitle}};

constexpr MemberElement<LiveFormatSpec> kLiveFormatElements[] = {
    {"Enabled", &LiveFormatSpec::Enabled},
    {"ScanUnformatted", &LiveFormatSpec::ScanUnformatted},
    {"ScanChanges", &LiveFormatSpec::ScanChanges},
    {"Suspended", &LiveFormatSpec::Suspended},
};

constexpr std::pair<std::string_view, ReferenceHeadingStyle CategoryHeadingStyles::*> kHeadingStyles[] = {
    {"category-title", &CategoryHeadingStyles::categoryTitle},
    {"category-heading", &CategoryHeadingStyles::categoryHeading},
};

constexpr std::pair<std::string_view, bool ReferenceHeadingStyle::*> kHeadingFaces[] = {
    {"bold", &ReferenceHeadingStyle::bold},
    {"italic", &ReferenceHeadingStyle::italic},
    {"underline", &ReferenceHeadingStyle::underline},
};

// The type_identity keeps the table out of template deduction: T comes from the object alone, and
// a plain array then converts to the span. With a bare span as the parameter, passing an array
// such as kCitationElements would not compile.
template <class T>
using MemberElements = std::type_identity_t<std::span<const MemberElement<T>>>;

// Write puts out every row, also one whose value is empty, 0 or false; Omit leaves such a row out.
enum class Unset { Write, Omit };

// Visits the member pointer of each row with a generic lambda, so that Value is the member's own
// type and one body serves all the alternatives of the variant.
template <class T>
void writeMembers(CXmlWriter& xml, const T& object, MemberElements<T> elements, Unset unset)
{
    for (const MemberElement<T>& element : elements) {
        const auto write = [&]<class Value>(Value T::* member) {
            // Value() is what a member of that type holds by default, so a citation with an empty
            // Suffix gets no Suffix element under Omit.
            if (unset == Unset::Omit && object.*member == Value())
                return;
            // Styled text is more than a plain value: WriteStyledTextXml writes it as the content
            // of an element that is already open.
            if constexpr (std::is_same_v<Value, CStyledString>) {
                xml.OpenElement(element.name);
                WriteStyledTextXml(xml, object.*member);
                xml.CloseElement();
            } else {
                xml.AddElement(element.name, object.*member);
            }
        };
        std::visit(write, element.member);
    }
}

// Returns the handler that replaces the member of that name, or an empty handler, with which the
// element is skipped. The handler refers into the object, which has to outlive the reading. Of two
// elements with the same name the later one wins, since ReadValue replaces.
template <class T>
CXMLPersist readMember(T& object, MemberElements<T> elements, std::string_view name)
{
    for (const MemberElement<T>& element : elements) {
        if (element.name == name)
            return std::visit([&](auto member) { return ReadValue(object.*member); }, element.member);
    }
    return {};
}

// The callback runs while the document element is open and still without content, so one that
// begins with AddAttribute puts its attributes on the document element itself, as the store
// function for a figure does.
template <class WriteContent>
std::string storeDocument(std::string_view documentElement, const WriteContent& writeContent)
{
    CXmlWriter xml;
    xml.OpenElement(documentElement);
    writeContent(xml);
    xml.CloseElement();
    return xml.TakeOutput();
}

template <class T>
std::string storeMembers(std::string_view documentElement, const T& object, MemberElements<T> elements)
{
    return storeDocument(documentElement,
                         [&](CXmlWriter& xml) { writeMembers(xml, object, elements, Unset::Write); });
}

// Looks each child up by name as it starts, so a text may have the elements in another order than
// the table.
template <class T>
bool loadMembers(std::string_view xml, std::string_view documentElement, T& object,
                 MemberElements<T> elements)
{
    return LoadObject(xml, documentElement, CXMLPersist{[&](std::string_view name, const XmlAttributeList&) {
                          return readMember(object, elements, name);
                      }});
}

std::string storeCitations(std::string_view documentElement, const std::vector<Citation>& citations)
{
    return storeDocument(documentElement, [&](CXmlWriter& xml) {
        for (const Citation& citation : citations) {
            xml.OpenElement("Cite");
            // The flags come before the members because attributes belong to the start tag and
            // can't follow the content of an element.
            for (const auto& [name, flag] : kCitationFlags) {
                if (citation.*flag)
                    xml.AddAttribute(name, 1);
            }
            writeMembers(xml, citation, kCitationElements, Unset::Omit);
            xml.AddXML(citation.RecordXML);
        }
    });
}

// Builds one citation at a time in an optional that has a value only between the start and the end
// of a Cite. A value still there after the reading therefore means that the text broke off inside
// a citation.
bool loadCitations(std::string_view xml, std::string_view documentElement, std::vector<Citation>& citations)
{
    std::optional<Citation> unfinished;
    const auto readChild = [&](std::string_view name, const XmlAttributeList& attributes) {
        // A record is kept as XML text and not taken apart, under either of these element names.
        // Using the optional unchecked is right here, because this handler runs only for children
        // of a Cite, whose start has filled it.
        if (name == "record" || name == "MDL")
            return CaptureElement(unfinished->RecordXML, name, attributes);
        return readMember(*unfinished, kCitationElements, name);
    };
    const auto readCitation = [&](const XmlAttributeList& attributes) {
        // Starts from a new citation, so that nothing carries over from the one before.
        Citation& citation = unfinished.emplace();
        // Any number but 0 sets the flag: "1" and "2" give true, while "0" or a text that doesn't
        // begin with a number gives false.
        for (const auto& [name, flag] : kCitationFlags)
            citation.*flag = LeadingNumber(attributes.value(name)) != 0;
        // Storing the citation also empties the optional. If it kept its value, the check after
        // the reading would add a warning citation to a complete text.
        return CXMLPersist{.OnStartElem = readChild,
                           .OnEnd = [&] { citations.push_back(*std::exchange(unfinished, std::nullopt)); }};
    };

    const bool wellFormed = LoadObject(xml, documentElement, ReadChildren("Cite", readCitation));
    // With two whole citations and a third cut off in its Prefix, the list gains the two, then the
    // warning one, and the answer is false. An error between two citations adds no warning.
    if (unfinished)
        citations.push_back(MakeWarningCite());
    return wellFormed;
}

// An item mixes its name, as text, with a record-ids child. The handler from ReadValue collects
// the text, and only its OnStartElem is exchanged for the one from ReadChildren, so the record
// numbers go into recordIds and not into the name.
CXMLPersist readLibraryKeyItem(LibraryKeyItem& item)
{
    CXMLPersist handler = ReadValue(item.name);
    handler.OnStartElem = ReadChildren("record-ids", [&item](const XmlAttributeList&) {
                              return ReadChildren("item", [&item](const XmlAttributeList&) {
                                  return ReadNumber([&item](int number) { item.recordIds.insert(number); });
                              });
                          }).OnStartElem;
    return handler;
}

// Lets only 0 and 1 through as they are; 2 or -1, for example, gives NotSet.
ReferenceHeadingAlignment alignmentOf(int number)
{
    return number == 0 || number == 1 ? ReferenceHeadingAlignment{number} : ReferenceHeadingAlignment::NotSet;
}

// The group is the newest entry of the caller's list. The reference to it stays good because the
// handlers of one group are done before the next sibling is added, and only such an addition could
// move the entries.
CXMLPersist readReferenceGroup(ReferenceGroup& group)
{
    return {[&group](std::string_view name, const XmlAttributeList&) -> CXMLPersist {
        // The number counts as a yes or no: 0 gives the kind with value 0, and anything else, such
        // as 3, the kind with value 1.
        if (name == "kind")
            return ReadNumber([&group](int number) { group.kind = ReferenceHeadingKind{number != 0}; });
        if (name == "heading")
            return ReadValue(group.heading);
        if (name == "alignment")
            return ReadNumber([&group](int number) { group.alignment = alignmentOf(number); });
        if (name != "records")
            return {};
        // Adds an entry as soon as a record starts, so a record without keys still holds its place
        // in the order.
        return ReadChildren("record", [&group](const XmlAttributeList&) {
            return ReadRecordKeys(group.records.emplace_back());
        });
    }};
}

// Writes attributes only, so it has to run directly after OpenElement, before the element has any
// content. An empty font, size 0, an unset face and Left alignment are left out.
void writeHeadingStyle(CXmlWriter& xml, const ReferenceHeadingStyle& style)
{
    if (!style.font.empty())
        xml.AddAttribute("font", style.font);
    if (style.size != 0)
        xml.AddAttribute("size", style.size);
    for (const auto& [name, face] : kHeadingFaces) {
        if (style.*face)
            xml.AddAttribute(name, 1);
    }
    if (style.alignment != ReferenceHeadingAlignment::Left)
        xml.AddAttribute("alignment", static_cast<int>(style.alignment));
}

// A missing attribute leaves its member alone. Since writeHeadingStyle leaves some values out, a
// stored style comes back exactly only in one that starts with no font, size 0, no faces set and
// Left alignment.
void readHeadingStyle(ReferenceHeadingStyle& style, const XmlAttributeList& attributes)
{
    if (const auto font = attributes.find("font"))
        style.font = *font;
    if (const auto size = attributes.find("size"))
        style.size = LeadingNumber(*size);
    for (const auto& [name, face] : kHeadingFaces) {
        // A "0" turns a face off, which a missing attribute doesn't do.
        if (const auto value = attributes.find(name))
            style.*face = LeadingNumber(*value) != 0;
    }
    if (const auto alignment = attributes.find("alignment"))
        style.alignment = ReferenceHeadingAlignment{LeadingNumber(*alignment)};
}

} // namespace

std::string StoreXML(const std::vector<Citation>& citations)
{
    return storeCitations("Quillmark", citations);
}

bool LoadXML(std::string_view xml, std::vector<Citation>& citations)
{
    return loadCitations(xml, "Quillmark", citations);
}

// Only the document element differs from the Quillmark form, and it is enough to keep them apart:
// LoadXML doesn't read the citations of this one, nor LoadKSXML those of the other.
std::string StoreKSXML(const std::vector<Citation>& citations)
{
    return storeCitations("Kestra", citations);
}

bool LoadKSXML(std::string_view xml, std::vector<Citation>& citations)
{
    return loadCitations(xml, "Kestra", citations);
}

std::string StoreXML(const LayoutSpec& layout, bool desktopIsServer)
{
    // The written part ends with EnableBibliographyCategories for the desktop application and with
    // SpaceAfter for any other server.
    const std::size_t count = desktopIsServer ? kLayoutElementsForDesktop : kLayoutElementsForAnyServer;
    return storeMembers("QMLayout", layout, std::span(kLayoutElements).first(count));
}

bool LoadXML(std::string_view xml, LayoutSpec& layout)
{
    // Takes the whole table whatever the server is, so the rows that are not written are still
    // read from a text that has them.
    return loadMembers(xml, "QMLayout", layout, kLayoutElements);
}

std::string StoreXML(const LayoutDefaultsSpec& defaults)
{
    return storeMembers("QMLayoutDefaults", defaults, kLayoutDefaultsElements);
}

bool LoadXML(std::string_view xml, LayoutDefaultsSpec& defaults)
{
    return loadMembers(xml, "QMLayoutDefaults", defaults, kLayoutDefaultsElements);
}

std::string StoreXML(const LiveFormatSpec& liveFormat)
{
    return storeMembers("QMLiveFormat", liveFormat, kLiveFormatElements);
}

bool LoadXML(std::string_view xml, LiveFormatSpec& liveFormat)
{
    return loadMembers(xml, "QMLiveFormat", liveFormat, kLiveFormatElements);
}

std::string StoreXML(const LibrariesUsedSpec& libraries)
{
    return storeDocument("QMLibraries", [&](CXmlWriter& xml) {
        xml.OpenElement("Libraries");
        for (const std::wstring& library : libraries)
            xml.AddElement("item", library);
        xml.CloseElement();
    });
}

bool LoadXML(std::string_view xml, LibrariesUsedSpec& libraries)
{
    // Adds the entry when the item starts and fills it afterwards, so an empty item gives an empty
    // name and a repeated name gives two entries.
    const auto readItem = [&](const XmlAttributeList&) { return ReadValue(libraries.emplace_back()); };
    return LoadObject(xml, "QMLibraries", ReadChildren("Libraries", [&](const XmlAttributeList&) {
                          return ReadChildren("item", readItem);
                      }));
}

// The name "item" is used at two depths: for a library, and inside record-ids for one record
// number. The loader tells them apart by their nesting alone.
std::string StoreXML(const LibraryKeysSpec& libraries)
{
    return storeDocument("Libraries", [&](CXmlWriter& xml) {
        for (const auto& [id, library] : libraries) {
            xml.OpenElement("item");
            if (!id.empty())
                xml.AddAttribute("db-id", id);
            xml.AddText(library.name);
            xml.OpenElement("record-ids");
            for (const int number : library.recordIds)
                xml.AddElement("item", number);
            xml.CloseElement();
            xml.CloseElement();
        }
    });
}

bool LoadXML(std::string_view xml, LibraryKeysSpec& libraries)
{
    // One item serves all the libraries in turn: readLibraryKeyItem fills it, and OnEnd moves it
    // out and leaves a blank one for the next. Without that reset, record numbers would pile up
    // from library to library.
    LibraryKeyItem item;
    return LoadObject(xml, "Libraries", ReadChildren("item", [&](const XmlAttributeList& attributes) {
                          CXMLPersist handler = readLibraryKeyItem(item);
                          // The id is copied at the start, because OnEnd gets no attributes. As
                          // the entry is added only at the end, a library in which the text breaks
                          // off is not added.
                          handler.OnEnd = [&, id = std::string(attributes.value("db-id"))] {
                              libraries.emplace(id, std::exchange(item, {}));
                          };
                          return handler;
                      }));
}

std::string StoreXML(const ReferenceGroupsSpec& groups)
{
    return storeDocument("reference-groups", [&](CXmlWriter& xml) {
        for (const ReferenceGroup& group : groups) {
            xml.OpenElement("reference-group");
            xml.AddElement("kind", static_cast<int>(group.kind));
            xml.AddElement("heading", group.heading);
            // Written also when it is NotSet; alignmentOf brings that number back as NotSet on
            // reading.
            xml.AddElement("alignment", static_cast<int>(group.alignment));
            xml.OpenElement("records");
            for (const RecordKeys& keys : group.records) {
                xml.OpenElement("record");
                WriteRecordKeys(xml, keys);
                xml.CloseElement();
            }
            xml.CloseElement();
            xml.CloseElement();
        }
    });
}

bool LoadXML(std::string_view xml, ReferenceGroupsSpec& groups)
{
    return LoadObject(xml, "reference-groups", ReadChildren("reference-group", [&](const XmlAttributeList&) {
                          return readReferenceGroup(groups.emplace_back());
                      }));
}

std::string StoreXML(const DefaultCategoryHeadingStylesSpec& styles)
{
    return storeDocument("section-heading-styles", [&](CXmlWriter& xml) {
        for (const auto& [name, style] : kHeadingStyles) {
            xml.OpenElement(name);
            writeHeadingStyle(xml, styles.*style);
            xml.CloseElement();
        }
    });
}

bool LoadXML(std::string_view xml, DefaultCategoryHeadingStylesSpec& styles)
{
    // All the data is in the attributes, so the style is filled when its element starts, and the
    // empty handler returned here skips any content.
    const auto readStyle = [&](std::string_view element, const XmlAttributeList& attributes) {
        for (const auto& [name, style] : kHeadingStyles) {
            if (name == element)
                readHeadingStyle(styles.*style, attributes);
        }
        return CXMLPersist();
    };
    return LoadObject(xml, "section-heading-styles", CXMLPersist{readStyle});
}

std::string StoreXML(const Figure& figure)
{
    return storeDocument("FIGURE", [&](CXmlWriter& xml) {
        xml.AddAttribute("IMAGE", figure.Image);
        xml.AddAttribute("CAPTION", figure.Caption.text());
    });
}

bool LoadXML(std::string_view xml, Figure& figure)
{
    // Takes the overload that hands over the attributes of the document element, since the values
    // are there and not in children. A missing attribute keeps the old value, while an empty one
    // clears it.
    return LoadObject(xml, "FIGURE", [&](const XmlAttributeList& attributes) {
        if (const auto image = attributes.find("IMAGE"))
            figure.Image = Common::UTF8ToWide(*image);
        if (const auto caption = attributes.find("CAPTION"))
            figure.Caption = Common::UTF8ToWide(*caption);
        return CXMLPersist();
    });
}

} // namespace WT
