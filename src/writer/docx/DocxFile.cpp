#include "writer/docx/DocxFile.h"

#include "writer/docx/FileError.h"
#include "writer/docx/SettingsPart.h"
#include "writer/docx/StoryReader.h"
#include "writer/docx/StoryWriter.h"
#include "writer/docx/StyleParts.h"

namespace Writer {

namespace {

using Word::StoryType;

constexpr std::pair<std::string_view, StoryType> kNoteParts[] = {{"footnotes", StoryType::Footnotes},
                                                                 {"endnotes", StoryType::ClosingNotes}};
constexpr std::pair<std::string_view, StoryType> kOtherStoryParts[] = {
    {"comments", StoryType::Comments}, {"header", StoryType::Header}, {"footer", StoryType::Footer}};

// A4, with margins of an inch.
constexpr std::string_view kBlankSection =
    R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" )"
    R"(w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>)";
constexpr std::string_view kBlankStyles =
    R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman"/>)"
    R"(<w:sz w:val="24"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="120"/></w:pPr>)"
    R"(</w:pPrDefault></w:docDefaults>)"
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>)"
    R"(<w:next w:val="Normal"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing w:before="320"/><w:outlineLvl w:val="0"/>)"
    R"(</w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:basedOn w:val="Normal"/>)"
    R"(<w:next w:val="Normal"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing w:before="240"/><w:outlineLvl w:val="1"/>)"
    R"(</w:pPr><w:rPr><w:b/><w:sz w:val="26"/></w:rPr></w:style>)";

std::string contentType(std::string_view kind)
{
    return "application/vnd.openxmlformats-officedocument.wordprocessingml." + std::string(kind) + "+xml";
}

SharedBytes partWith(std::string_view rootName, std::string_view content)
{
    const XmlTree empty(EmptyPart(rootName), {});
    return std::make_shared<std::string>(empty.textBefore(empty.root()).append(content) +
                                         empty.textAfter(empty.root()));
}

void readPage(const XmlElement& body, Facts& facts)
{
    constexpr double kNarrowest = 144, kWidest = 1584;
    const XmlElement* section = body.child("w:sectPr");
    facts.lastSection = std::make_shared<std::string>(section ? section->markup : kBlankSection);
    const XmlElement* size = section ? section->child("w:pgSz") : nullptr;
    const XmlElement* margins = section ? section->child("w:pgMar") : nullptr;
    if (size && margins && size->number("w:w")) {
        const double width = *size->number("w:w") - margins->number("w:left").value_or(0) -
                             margins->number("w:right").value_or(0);
        facts.textWidth = std::clamp(width / kTwipsPerPoint, kNarrowest, kWidest);
    }
}

} // namespace

std::unique_ptr<DocxFile> DocxFile::blank()
{
    Package package;
    const std::string main =
        package
            .add({}, "officeDocument", "word/document.xml", contentType("document.main"),
                 partWith("w:document", "<w:body><w:p/>" + std::string(kBlankSection) + "</w:body>"))
            .target;
    package.add(main, "styles", "word/styles.xml", contentType("styles"), partWith("w:styles", kBlankStyles));
    return std::make_unique<DocxFile>(std::move(package));
}

std::unique_ptr<DocxFile> DocxFile::open(const CPath& path)
try {
    return std::make_unique<DocxFile>(Package::read(path));
} catch (const Word::Error& error) {
    ThrowFileError("IDS_DOCX_CANNOT_OPEN", path.copy_unicode_item(CPath::item_name), error.what());
}

DocxFile::DocxFile(Package package)
    : m_package(std::move(package)), m_mainPart(m_package.relatedPart({}, "officeDocument"))
{
    if (m_mainPart.empty())
        ThrowFileError("IDS_DOCX_NOT_A_DOCUMENT");
    if (m_package.contentTypeOf(m_mainPart) == contentType("template.main"))
        m_package.setContentType(m_mainPart, contentType("document.main"));
    readStyleSheet();
    readSettings();
    readStories();
}

std::optional<XmlTree> DocxFile::parseRelated(std::string_view type)
{
    const std::string name = m_package.relatedPart(m_mainPart, type);
    return name.empty() ? std::nullopt : std::optional(m_package.parse(name, &m_budget));
}

void DocxFile::readStyleSheet()
{
    if (const auto theme = parseRelated("theme"))
        ReadThemeFonts(theme->root(), m_formats);
    if (const auto styles = parseRelated("styles"))
        ReadStyles(styles->root(), m_formats, m_document.styles());
    if (const auto lists = parseRelated("numbering"))
        ReadLists(lists->root(), m_formats, m_document.styles());
    m_stylesRead = m_document.styles().revision();
}

void DocxFile::readSettings()
{
    const auto settings = parseRelated("settings");
    if (!settings)
        return;
    m_settingsRead = ReadSettings(settings->root());
    m_document.setSettings(m_settingsRead);
    m_document.facts.protection = ReadProtection(settings->root());
    for (const auto& related : m_package.relationshipsOf(m_package.relatedPart(m_mainPart, "settings"))) {
        if (related.type == "attachedTemplate") {
            const QByteArray name =
                QByteArray::fromStdString(related.target.substr(related.target.find_last_of("/\\") + 1));
            m_document.facts.attachedTemplate = QUrl::fromPercentEncoding(name).toStdWString();
        }
    }
}

void DocxFile::readStories()
{
    NoteIndex notes;
    const auto read = [&](Story& story, std::string_view type, const std::string& name, const XmlTree& tree,
                          const XmlElement& parent, void (StoryReader::*how)(const XmlElement&)) {
        reserveIds(parent);
        PartContext context{
            m_package, name.empty() ? decltype(context.relationships)() : m_package.relationshipsOf(name),
            m_formats, notes};
        (StoryReader(context, story).*how)(parent);
        m_storyParts.push_back(
            {&story, std::string(type), name, tree.textBefore(parent), tree.textAfter(parent)});
    };

    // The main text must know which notes there are, and the notes the order of their references.
    std::vector<XmlTree> noteTrees;
    for (const auto& [type, story] : kNoteParts) {
        auto tree = parseRelated(type);
        noteTrees.push_back(tree ? std::move(*tree) : XmlTree(EmptyPart("w:" + std::string(type)), {}));
        for (const XmlElement& note : noteTrees.back().root().children) {
            if (note.child("w:p") && (note.name == "w:footnote" || note.name == "w:endnote"))
                notes[{story, std::string(note.localAttribute("id"))}];
        }
    }

    const XmlTree main = m_package.parse(m_mainPart, &m_budget);
    const XmlElement* body = main.root().child("w:body");
    if (!body)
        ThrowFileError("IDS_DOCX_NOT_A_DOCUMENT");
    readPage(*body, m_document.facts);
    read(m_document.mainText(), {}, m_mainPart, main, *body, &StoryReader::readText);

    for (auto tree = noteTrees.begin(); const auto& [type, story] : kNoteParts) {
        read(m_document.notes(story), type, m_package.relatedPart(m_mainPart, type), *tree, tree->root(),
             &StoryReader::readNotes);
        ++tree;
    }
    std::set<std::string> seen;
    for (const auto& related : m_package.relationshipsOf(m_mainPart)) {
        const auto story = ValueNamed(kOtherStoryParts, related.type);
        if (story && !related.isExternal && m_package.bytes(related.target) &&
            seen.insert(related.target).second) {
            const XmlTree tree = m_package.parse(related.target, &m_budget);
            read(m_document.addStory(*story), related.type, related.target, tree, tree.root(),
                 &StoryReader::readText);
        }
    }
}

// Bookmarks, notes, comments and tracked changes must all have ids of their own.
void DocxFile::reserveIds(const XmlElement& element)
{
    constexpr double kLargestUsefulId = 1e9;
    const auto id = element.number(element.name == "wp:docPr" ? "id" : "w:id");
    if (id && *id < kLargestUsefulId)
        m_document.reserveIds(static_cast<std::int64_t>(*id));
    for (const XmlElement& child : element.children)
        reserveIds(child);
}

std::string DocxFile::partForWriting(Package& package, const std::string& type) const
{
    const std::string name = package.relatedPart(m_mainPart, type);
    return !name.empty() ? name
                         : package
                               .add(m_mainPart, type, "word/" + type + ".xml", contentType(type),
                                    partWith("w:" + type, {}))
                               .target;
}

Package DocxFile::package() const
{
    Package package = m_package;
    const NoteIds noteIds(m_document);
    for (const StoryPart& part : m_storyParts) {
        if (!part.story->isEdited() && !noteIds.changeStory(*part.story))
            continue;
        const std::string name = part.name.empty() ? partForWriting(package, part.type) : part.name;
        std::string text = part.before;
        StoryWriter(package, name, m_formats, noteIds, text).write(*part.story);
        text += part.after;
        DeclareMissingPrefixes(text);
        package.replace(name, std::move(text));
    }
    if (m_document.styles().revision() != m_stylesRead) {
        const std::string name = partForWriting(package, "styles");
        package.replace(name, WriteStyles(package.parse(name), m_formats, m_document.styles()));
    }
    if (m_document.settings() != m_settingsRead) {
        const std::string name = partForWriting(package, "settings");
        package.replace(name, WriteSettings(package.parse(name), m_document.settings()));
    }
    return package;
}

namespace {

// Word processors refuse a document with macros under a name without an "m", as they refuse to save one so.
void dropMacros(Package& package, const std::string& mainPart)
{
    if (package.contentTypeOf(mainPart).find("macroEnabled") == std::string::npos)
        return;
    package.setContentType(mainPart, contentType("document.main"));
    for (const char* macros : {"vbaProject", "keyMapCustomizations", "attachedToolbars"})
        package.removeRelated(mainPart, macros);
}

} // namespace

void DocxFile::save(const CPath& path) const
try {
    Package package = this->package();
    if (QString::fromStdWString(path.copy_unicode_item(CPath::item_extension))
            .compare("docm", Qt::CaseInsensitive) != 0)
        dropMacros(package, m_mainPart);
    package.write(path);
} catch (const Word::Error& error) {
    ThrowFileError("IDS_DOCX_CANNOT_SAVE", path.copy_unicode_item(CPath::item_name), error.what());
}

} // namespace Writer
