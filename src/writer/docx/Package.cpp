/*
 * Holds a zip package in memory as a list of named parts, and reads, edits and writes it. The
 * content types and the relationships of a source are ordinary parts in that list, parsed when
 * needed and written anew as text in which untouched entries keep their markup. Adding a part
 * registers it in both places. Removing relationships takes out the parts that they lead to, and
 * then the content types left without a use. Part bytes are constant and shared, so a change swaps
 * the pointer and other holders keep the old bytes.
 */
#include "writer/docx/Package.h"

#include "foundation/zip/CZipReader.h"
#include "foundation/zip/CZipWriter.h"
#include "writer/docx/FileError.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace Writer {

namespace {

constexpr std::string_view kContentTypes = "[Content_Types].xml";
constexpr std::string_view kNoContentTypes =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/></Types>)";
constexpr std::string_view kNoRelationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)";
// Put in front of the types that are written. When reading, just the text behind the last slash is
// compared, so a type with another prefix matches too.
constexpr std::string_view kRelationshipTypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A small archive can unpack to anything.
constexpr std::size_t kLargestPackage = std::size_t(1) << 30;
// 256 MiB, checked when a part is parsed, so a large picture isn't held to it.
constexpr std::size_t kLargestXmlPart = std::size_t(1) << 28;

// Part names are the same whatever their case: "Word/Document.xml" finds "word/document.xml".
bool isSameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}

// The same for all names that are the same, and for few others: Latin-1's capitals as its small letters.
std::string foldedName(std::string_view name)
{
    std::string folded(name);
    for (char& byte : folded) {
        const auto code = static_cast<unsigned char>(byte);
        // Setting the bit 0x20 turns 'A' (0x41) into 'a' (0x61) and 0xC9 into 0xE9. 0xD7 is the
        // multiplication sign in Latin-1 and has no small letter. Names that merely share a fold
        // are told apart by isSameName().
        if ((code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7))
            byte = static_cast<char>(code | 0x20);
    }
    return folded;
}

// Keeps the slash: "word/document.xml" gives "word/". Without a slash, rfind() gives npos, which
// plus one is 0, so the folder is empty.
std::string folderOf(std::string_view name)
{
    return std::string(name.substr(0, name.rfind('/') + 1));
}

// "word/document.xml" gives "word/_rels/document.xml.rels". An empty source stands for the package
// itself and gives "_rels/.rels".
std::string relationshipsPartOf(std::string_view source)
{
    const std::string folder = folderOf(source);
    return folder + "_rels/" + std::string(source.substr(folder.size())) + ".rels";
}

// A target with a leading slash counts from the package's root, any other from the source's
// folder: "../customXml/item1.xml" in "word/document.xml" gives "customXml/item1.xml".
std::string resolveTarget(std::string_view source, std::string_view target)
{
    const std::filesystem::path path =
        target.starts_with('/') ? std::string(target.substr(1)) : folderOf(source).append(target);
    return path.lexically_normal().string();
}

// In the same namespace as the root, whatever its prefix.
std::string childElement(const XmlElement& root, std::string_view name, const std::string& attributes)
{
    // A root named "ct:Types" gives the child the prefix "ct:". With no colon, npos plus one is 0
    // and the prefix is empty.
    return '<' + root.name.substr(0, root.name.find(':') + 1).append(name) + attributes + "/>";
}

bool overridesTypeOf(const XmlElement& entry, std::string_view name)
{
    // The list writes part names with a leading slash, which the names of the parts here lack.
    return isSameName(entry.localAttribute("PartName"), '/' + std::string(name));
}

// Where each part lies by its name, found among those of its fold rather than among all, since a package
// may hold many parts. It holds as long as the parts are neither added nor taken out.
class PartPlaces {
public:
    template <class Parts>
    explicit PartPlaces(const Parts& parts) : m_names(parts.size())
    {
        for (std::size_t place = 0; place < parts.size(); ++place) {
            m_names[place] = parts[place].name;
            m_places.emplace(foldedName(parts[place].name), place);
        }
    }

    std::optional<std::size_t> find(std::string_view name) const
    {
        // Different names may share a fold, so the candidates are compared in full.
        const auto [first, last] = m_places.equal_range(foldedName(name));
        const auto found = std::find_if(
            first, last, [&](const auto& place) { return isSameName(m_names[place.second], name); });
        return found == last ? std::nullopt : std::optional(found->second);
    }

private:
    // Views into the parts' own names, indexed by place, so the parts must outlive this object.
    std::vector<std::string_view> m_names;
    std::unordered_multimap<std::string, std::size_t> m_places;
};

} // namespace

// The content types become part 0, which read() relies on, and a package has them from the start,
// which the functions that parse them rely on.
Package::Package()
{
    replace(kContentTypes, std::string(kXmlDeclaration).append(kNoContentTypes));
}

// Failures of the archive itself arrive as ZipError and are reworded below. The errors thrown here
// by ThrowFileError() are of another type and pass through unchanged.
Package Package::read(const CPath& file)
try {
    if (const QFileInfo info(file.qstring()); !info.isFile() || !info.isReadable())
        ThrowFileError("IDS_DOCX_UNREADABLE");
    CZipReader zip;
    if (!zip.Open(file))
        ThrowFileError("IDS_DOCX_NOT_A_DOCUMENT");
    // Weighed by what the entries say they hold before any is read, which none can pass.
    if (zip.ExpandedSize() > kLargestPackage)
        ThrowFileError("IDS_DOCX_TOO_LARGE");
    Package package;
    // Each part's place by its name, since a package may hold many; the last entry of a name gives its bytes.
    std::unordered_multimap<std::string, std::size_t> places = {{foldedName(kContentTypes), 0}};
    for (const std::string& name : zip.EntryNames()) {
        // Entries ending in a slash are folders, not parts.
        if (name.ends_with('/'))
            continue;
        auto bytes = std::make_shared<const std::string>(zip.ReadEntry(name).value_or(""));
        const auto [first, last] = places.equal_range(foldedName(name));
        const auto same = std::find_if(first, last, [&](const auto& place) {
            return isSameName(package.m_parts[place.second].name, name);
        });
        // After "word/A.xml", an entry "word/a.xml" replaces the bytes, while the first name and
        // place stay. The file's own content types replace the default ones in the same way.
        if (same != last) {
            package.m_parts[same->second].bytes = std::move(bytes);
        } else {
            places.emplace(foldedName(name), package.m_parts.size());
            package.m_parts.push_back({name, std::move(bytes)});
        }
    }
    return package;
} catch (const ZipError&) {
    ThrowFileError("IDS_DOCX_NOT_A_DOCUMENT");
}

void Package::write(const CPath& file) const
try {
    CZipWriter zip;
    for (const auto& [name, bytes] : m_parts) {
        // These formats are compressed already, so deflating them would cost time for little gain.
        const bool isCompressed = name.ends_with(".png") || name.ends_with(".jpg") || name.ends_with(".jpeg");
        zip.AddEntry(name, *bytes,
                     isCompressed ? CZipWriter::Method::Store : CZipWriter::Method::DeflateFast);
    }
    if (!zip.Save(file))
        ThrowFileError("IDS_DOCX_WRITE_FAILED");
} catch (const ZipError&) {
    ThrowFileError("IDS_DOCX_WRITE_FAILED");
}

// Looks through the parts in turn. The pointer holds until a part is added or taken out.
const Package::Part* Package::find(std::string_view name) const
{
    const auto found =
        std::ranges::find_if(m_parts, [&](const Part& part) { return isSameName(part.name, name); });
    return found == m_parts.end() ? nullptr : &*found;
}

SharedBytes Package::bytes(std::string_view name) const
{
    const Part* part = find(name);
    return part ? part->bytes : nullptr;
}

// The part must exist, as the result of find() is used unchecked.
XmlTree Package::parse(std::string_view name, ReadingBudget* budget) const
{
    return parse(*find(name), budget);
}

XmlTree Package::parse(const Part& part, ReadingBudget* budget)
{
    if (part.bytes->size() > kLargestXmlPart)
        ThrowFileError("IDS_DOCX_TOO_LARGE");
    return {*part.bytes, part.name, budget};
}

void Package::replace(std::string_view name, std::string bytes)
{
    // find() gives a constant pointer, so its distance from the first part serves as the index of
    // the part to change. An unknown name adds a part at the end.
    const Part* existing = find(name);
    Part& part =
        existing ? m_parts[existing - m_parts.data()] : m_parts.emplace_back(Part{std::string(name)});
    part.bytes = std::make_shared<const std::string>(std::move(bytes));
}

std::vector<Package::Relationship> Package::relationshipsOf(std::string_view source) const
{
    const Part* list = find(relationshipsPartOf(source));
    return list ? relationshipsIn(source, *list) : std::vector<Relationship>();
}

std::vector<Package::Relationship> Package::relationshipsIn(std::string_view source, const Part& list)
{
    std::vector<Relationship> relationships;
    const XmlTree tree = parse(list);
    // The type is cut to its last segment, so one ending in "/styles" becomes "styles". An
    // external target is an address outside the package and stays as written.
    for (const XmlElement& entry : tree.root().children) {
        const std::string_view type = entry.localAttribute("Type");
        const std::string_view target = entry.localAttribute("Target");
        const bool isExternal = entry.localAttribute("TargetMode") == "External";
        relationships.push_back(
            {std::string(entry.localAttribute("Id")), std::string(type.substr(type.rfind('/') + 1)),
             isExternal ? std::string(target) : resolveTarget(source, target), isExternal});
    }
    return relationships;
}

// Takes the first internal relationship of the type whose part is there, passing over ones that
// lead nowhere. Empty when there is none.
std::string Package::relatedPart(std::string_view source, std::string_view type) const
{
    for (const Relationship& related : relationshipsOf(source)) {
        if (related.type == type && !related.isExternal && find(related.target))
            return related.target;
    }
    return {};
}

Package::Relationship Package::add(std::string_view source, std::string_view type, std::string_view name,
                                   std::string_view contentType, SharedBytes bytes)
{
    Relationship added{.type = std::string(type), .target = std::string(name)};
    // The number goes in front of the extension: if "word/header.xml" is taken, "word/header2.xml"
    // is tried, then "word/header3.xml". Each try starts from the given name, which therefore
    // needs a dot once it is taken.
    const std::size_t dot = name.rfind('.');
    for (int number = 2; find(added.target); ++number)
        added.target = std::string(name).insert(dot, std::to_string(number));
    m_parts.push_back({added.target, std::move(bytes)});
    setContentType(added.target, contentType);

    // Counting starts behind the number of entries but still checks for clashes: with rId1 and
    // rId3 in use, rId3 is tried first and then rId4 is taken.
    const std::vector<Relationship> existing = relationshipsOf(source);
    for (std::size_t number = existing.size() + 1;
         added.id.empty() || std::ranges::count(existing, added.id, &Relationship::id); ++number)
        added.id = "rId" + std::to_string(number);
    const std::string list = relationshipsPartOf(source);
    if (!find(list))
        replace(list, std::string(kXmlDeclaration).append(kNoRelationships));
    // A part below the source's folder is named relative to it, as "header2.xml" from
    // "word/document.xml". Any other gets a leading slash, which resolveTarget() reads as the
    // package's root.
    const std::string folder = folderOf(source);
    const std::string target =
        added.target.starts_with(folder) ? added.target.substr(folder.size()) : '/' + added.target;
    const XmlTree tree = parse(list);
    const XmlElement& root = tree.root();
    const std::string attributes = XmlAttribute("Id", added.id) +
                                   XmlAttribute("Type", std::string(kRelationshipTypes).append(type)) +
                                   XmlAttribute("Target", target);
    replace(list, tree.textBefore(root).append(root.content()) +
                      childElement(root, "Relationship", attributes) + tree.textAfter(root));
    return added;
}

// Looks at overrides alone, so a part typed by the default of its extension gives empty text.
std::string Package::contentTypeOf(std::string_view name) const
{
    const XmlTree tree = parse(kContentTypes);
    for (const XmlElement& entry : tree.root().children) {
        if (overridesTypeOf(entry, name))
            return std::string(entry.localAttribute("ContentType"));
    }
    return {};
}

// Leaves out an earlier override of the part before adding the new one, so that the part has just
// one.
void Package::setContentType(std::string_view name, std::string_view contentType)
{
    const XmlTree tree = parse(kContentTypes);
    std::string text = tree.textBefore(tree.root());
    for (const XmlElement& entry : tree.root().children) {
        if (!overridesTypeOf(entry, name))
            text += entry.markup;
    }
    text += childElement(tree.root(), "Override",
                         XmlAttribute("PartName", '/' + std::string(name)) +
                             XmlAttribute("ContentType", contentType));
    replace(kContentTypes, text + tree.textAfter(tree.root()));
}

// Works in two steps: the source's relationships of the type go from its list, then the parts they
// led to are followed through their own relationships and taken out.
void Package::removeRelated(std::string_view source, std::string_view type)
{
    const std::string list = relationshipsPartOf(source);
    if (!find(list))
        return;
    const XmlTree tree = parse(list);
    std::string kept = tree.textBefore(tree.root());
    std::vector<std::string> removed;
    for (const XmlElement& entry : tree.root().children) {
        const std::string_view entryType = entry.localAttribute("Type");
        if (entryType.substr(entryType.rfind('/') + 1) != type) {
            kept += entry.markup;
        } else if (entry.localAttribute("TargetMode") != "External") {
            removed.push_back(resolveTarget(source, entry.localAttribute("Target")));
        }
    }
    replace(list, kept + tree.textAfter(tree.root()));

    // With what they relate to in turn, each part looked for once among the parts' places.
    const PartPlaces places(m_parts);
    // Parts are merely marked during the walk, since erasing one would shift the places of those
    // behind it.
    std::vector<bool> isRemoved(m_parts.size());
    while (!removed.empty()) {
        const std::string name = std::move(removed.back());
        removed.pop_back();
        const std::optional<std::size_t> place = places.find(name);
        // Passing over parts already marked also ends the walk when parts relate to each other in
        // a circle.
        if (!place || isRemoved[*place])
            continue;
        isRemoved[*place] = true;
        if (const std::optional<std::size_t> relationships = places.find(relationshipsPartOf(name))) {
            // A part's list of relationships goes with it, as it would have no source left.
            isRemoved[*relationships] = true;
            for (Relationship& related : relationshipsIn(name, m_parts[*relationships])) {
                if (!related.isExternal)
                    removed.push_back(std::move(related.target));
            }
        }
    }
    // The counter is captured by reference, so it runs on in step with the parts even if the
    // predicate is copied.
    std::size_t place = 0;
    std::erase_if(m_parts, [&](const Part&) { return isRemoved[place++]; });
    // Has to follow the erasing, as it judges use by the parts that are left.
    removeUnusedTypes();
}

void Package::removeUnusedTypes()
{
    const PartPlaces places(m_parts);
    // Each part's name after each of its dots but a leading one: the extensions that a default may give.
    std::unordered_set<std::string_view> extensions;
    // "word/media/a.b.png" gives "b.png" and "png". The views point into the part names, which
    // stay put while the content types are replaced.
    for (const Part& part : m_parts) {
        const std::string_view name = part.name;
        for (std::size_t dot = name.find('.', 1); dot != std::string_view::npos;
             dot = name.find('.', dot + 1))
            extensions.insert(name.substr(dot + 1));
    }
    const XmlTree tree = parse(kContentTypes);
    std::string text = tree.textBefore(tree.root());
    for (const XmlElement& entry : tree.root().children) {
        const std::string_view part = entry.localAttribute("PartName");
        const std::string_view extension = entry.localAttribute("Extension");
        // An override is used while its part exists, a default while some part has its extension.
        // "rels" and "xml" are kept regardless: add() gives a new relationships part no override,
        // so its type comes from the default.
        const bool used = entry.localName() == "Override"
                              ? places.find(part.substr(part.starts_with('/') ? 1 : 0)).has_value()
                              : extension == "rels" || extension == "xml" || extensions.contains(extension);
        if (used)
            text += entry.markup;
    }
    replace(kContentTypes, text + tree.textAfter(tree.root()));
}

} // namespace Writer
