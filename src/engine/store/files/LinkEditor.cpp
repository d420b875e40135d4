/*
 * Works on a copy of one record's attachment links, read from the field's text, and gives the
 * changed text back through `fieldText`; storing it is left to the caller. Whatever makes a file
 * in the data folder passes its link through `noteAdded`, so `added` lists the new files even if
 * the change is later dropped. A rename also gives the link a new file and leaves the old one to
 * the caller. The batch methods count a link that fails and go on, while the others throw.
 */
#include "engine/store/files/LinkEditor.h"

#include "engine/core/Guard.h"

namespace Engine {

namespace {

constexpr Field kField = Field::FileAttachments;

std::string nameOf(const CPath& file)
{
    return file.get_item(CPath::item_name).utf8();
}

std::string nameOf(const FileLink& link)
{
    // Without a slash, `rfind` gives npos, and npos + 1 wraps to 0, so the whole text is the name.
    return link.text.substr(link.text.rfind('/') + 1);
}

} // namespace

LinkEditor::LinkEditor(const DataFolder& folder, std::string_view fieldText, DataFolder::Placing placing)
    : m_folder(folder), m_links(FileLink::AllIn(kField, fieldText)), m_placing(std::move(placing))
{
}

void LinkEditor::add(const Quillmark::IPdfCollection::Source& source, bool relative, const FileNaming& naming,
                     const FieldTexts& record)
{
    // Checked before a file is made, so a refused link leaves none behind: a record with 44 links
    // takes one more, one with 45 none.
    Require(std::ssize(m_links) < kLinkLimit, Status::LinkLimit);
    const CPath file(source.path);
    if (source.path.empty()) {
        Require(!source.name.empty(), Status::SourcePdfMissing);
        m_links.push_back(noteAdded(
            m_folder.addBytes(kField, source.bytes, newNameFor(source.name, naming, record), m_placing)));
    } else if (relative) {
        const std::string name = source.name.empty() ? nameOf(file) : source.name;
        m_links.push_back(
            noteAdded(m_folder.addCopy(kField, file, newNameFor(name, naming, record), m_placing)));
    } else {
        Require(file.exists(), Status::SourcePdfMissing);
        m_links.push_back(FileLink::ToOutsideFile(file));
    }
}

void LinkEditor::remove(int index)
{
    m_links.erase(m_links.begin() + (&at(index) - m_links.data()));
}

void LinkEditor::makeRelative(const FileNaming& naming, const FieldTexts& record, Counts& counts)
{
    const int before = counts.changed;
    for (FileLink& link : m_links) {
        if (const CPath file = link.outsideFile(); !file.empty()) {
            // The link is assigned only once its copy is made, so one that fails still points to
            // its outside file.
            const Status status = Guard([&] {
                link = noteAdded(
                    m_folder.addCopy(kField, file, newNameFor(nameOf(file), naming, record), m_placing));
            });
            ++(status == Status::Ok ? counts.changed : counts.failed);
        }
    }
    // The counts may hold sums from earlier records, so a rise since `before` is what adds this
    // record, once however many links changed.
    counts.records += counts.changed > before;
}

void LinkEditor::rename(int index, std::string_view name)
{
    FileLink& link = at(index);
    if (DataFolder::FitName(name) != nameOf(link))
        link = noteAdded(m_folder.addRenamed(link, name, m_placing));
}

void LinkEditor::renameAfterFields(std::span<const int> indexes, const FileNaming& naming,
                                   const FieldTexts& record, Counts& counts)
{
    const int before = counts.changed;
    const std::string stem = naming.stemFor(record);
    for (int index = 0; index < std::ssize(m_links); ++index) {
        const FileLink& link = m_links[index];
        const bool isChosen = indexes.empty() || std::ranges::find(indexes, index) != indexes.end();
        if (!isChosen || link.storedName().empty() || !naming.appliesTo(nameOf(link)))
            continue;
        // The link's own name doesn't count as taken, so a file already named after the fields
        // keeps its name and still counts as changed.
        if (stem.empty())
            ++counts.empty;
        else
            ++(Guard([&] { rename(index, freeName(stem, &link)); }) == Status::Ok ? counts.changed
                                                                                  : counts.failed);
    }
    counts.records += counts.changed > before;
}

FileLink& LinkEditor::at(int index)
{
    Require(index >= 0 && index < std::ssize(m_links), Status::NotFound);
    return m_links[index];
}

FileLink LinkEditor::noteAdded(FileLink link)
{
    return m_added.emplace_back(std::move(link));
}

std::string LinkEditor::newNameFor(const std::string& name, const FileNaming& naming,
                                   const FieldTexts& record) const
{
    const std::string stem = naming.appliesTo(name) ? naming.stemFor(record) : "";
    return stem.empty() ? name : freeName(stem, nullptr);
}

std::string LinkEditor::freeName(const std::string& stem, const FileLink* except) const
{
    std::string name;
    const auto hasName = [&](const FileLink& link) { return &link != except && nameOf(link) == name; };
    // Names are compared after FitName, as that is the form they are stored in. Only this record's
    // links are looked at, and if every attempt is taken, the last name tried is returned.
    for (int attempt = 1; attempt <= kLinkLimit; ++attempt) {
        name = DataFolder::FitName(stem + (attempt == 1 ? "" : '-' + std::to_string(attempt)) + ".pdf");
        if (std::ranges::none_of(m_links, hasName))
            break;
    }
    return name;
}

} // namespace Engine
