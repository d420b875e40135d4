/*
 * Keeps a library's attached files in its data folder, turning links into paths and adding,
 * renaming, replacing and removing what they lead to. The add methods settle on a link, tell the
 * caller through `placing`, and go through place(), which refuses a target that exists. Both
 * place() and replace() write through stage(), which builds the content under a staging name and
 * renames it into position. Failures leave through Require or RequireWritten, and scope guards
 * then clear what was half made.
 */
#include "engine/store/files/DataFolder.h"

#include "engine/core/Guard.h"
#include "engine/store/sql/LibraryFile.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

#include <QRandomGenerator>
#include <QScopeGuard>

#include <unistd.h>

namespace Engine {

namespace {

CPath parentOf(const CPath& path)
{
    return path.native().parent_path().string();
}

// A link's own target is copied, and the copy is the user's to annotate even if the source was read-only.
bool copyWritable(const CPath& source, const CPath& target)
{
    if (!CDir::copy(source.canonical(), target))
        return false;
    using namespace std::filesystem;
    std::error_code noPermissions;
    // The error code is deliberately left unread: where permissions can't be changed, the copy
    // still counts as made.
    permissions(target.native(), perms::owner_write, perm_options::add, noPermissions);
    return true;
}

} // namespace

DataFolder::DataFolder(const CPath& libraryPath)
    : m_path(libraryPath.native().replace_extension(".Data").string())
{
}

CPath DataFolder::fileOf(const FileLink& link) const
{
    const std::string name = link.storedName();
    if (name.empty())
        return link.outsideFile();
    const CPath file = m_path / name;
    // Compared in canonical form, so links and ".." are resolved first. The added slash keeps a
    // sibling out: "/a/N.Data2/x" starts with "/a/N.Data" but not with "/a/N.Data/".
    return file.canonical().wide().starts_with(m_path.canonical().wide() + L'/') ? file : CPath();
}

FileLink DataFolder::addCopy(Field field, const CPath& source, std::string_view name,
                             const Placing& placing) const
{
    Require(source.exists(), field == Field::Figure ? Status::SourceImageMissing : Status::SourcePdfMissing);
    const FileLink link = freshLink(field, name);
    if (placing)
        placing(link);
    addCopyAs(link, source);
    return link;
}

FileLink DataFolder::addBytes(Field field, std::string_view bytes, std::string_view name,
                              const Placing& placing) const
{
    const FileLink link = freshLink(field, name);
    if (placing)
        placing(link);
    place(link, [&](const CPath& target) { return CFileUtils::write(target, bytes); });
    return link;
}

FileLink DataFolder::addRenamed(const FileLink& link, std::string_view name, const Placing& placing) const
{
    const CPath source = fileOf(link);
    Require(!link.storedName().empty() && source.exists(), Status::SourcePdfMissing);
    FileLink renamed{link.field, link.text.substr(0, link.text.rfind('/') + 1) + FitName(name)};
    // Also true when the fitted name equals the present one; the second name then goes into a
    // folder of its own.
    if (fileOf(renamed).exists())
        renamed = freshLink(link.field, name);
    if (placing)
        placing(renamed);
    place(renamed, [&](const CPath& target) { return LinkOrCopy(source, target); });
    return renamed;
}

void DataFolder::addCopyAs(const FileLink& link, const CPath& source) const
{
    place(link, [&](const CPath& target) { return copyWritable(source, target); });
}

void DataFolder::replace(const FileLink& link, const CPath& source) const
{
    const CPath target = link.storedName().empty() ? CPath() : fileOf(link);
    Require(!target.empty(), Status::FileAccessDenied);
    if (!target.exists())
        return addCopyAs(link, source);
    removeAbandonedBeside(target);
    // The rename swaps the directory entry and doesn't write into the old file, so a hard link
    // made by addRenamed keeps the old content.
    stage(target, [&](const CPath& staged) { return copyWritable(source, staged); });
    MakeDurable(target);
    MakeDurable(parentOf(target));
}

void DataFolder::removeAbandoned() const
{
    Orvane::CP::RemoveAbandoned(m_path.native(), Orvane::CP::kStagingPrefix);
}

void DataFolder::remove(const FileLink& link) const
{
    // fileOf would give the user's own file for an outside link, so the stored name is tested
    // first. replace() and place() do the same.
    const CPath file = link.storedName().empty() ? CPath() : fileOf(link);
    if (file.empty())
        return;
    CDir::remove(file);
    // Has to come before rmdir, which fails on a folder that still holds a leftover.
    removeAbandonedBeside(file);
    ::rmdir(parentOf(file).utf8().c_str()); // Fails while another name is in it.
}

void DataFolder::removeAbandonedBeside(const CPath& file) const
{
    const CPath folder = parentOf(file);
    // For "PDF/1234/paper.pdf" the folder is "PDF/1234" and gets cleared; for "PDF/paper.pdf" it
    // is "PDF", directly under the top, and is left alone.
    if (folder != m_path && parentOf(folder) != m_path)
        Orvane::CP::RemoveAbandoned(folder.native(), Orvane::CP::kStagingPrefix);
}

std::string DataFolder::FitName(std::string_view name)
{
    constexpr std::wstring_view kRefused = LR"(\/:*?"<>|)";
    constexpr std::size_t kMaxExtensionLength = 16;

    std::wstring text = Common::UTF8ToWide(name);
    std::ranges::replace_if(
        text, [&](wchar_t c) { return c < L' ' || kRefused.find(c) != kRefused.npos; }, L' ');
    text = Common::CollapseSpaces(text);
    const std::size_t dot = text.rfind(L'.');
    // The dot counts towards the 16 characters, and a dot at the very end starts no extension:
    // "paper." is all stem.
    const bool hasExtension =
        dot != text.npos && dot + 1 < text.size() && text.size() - dot <= kMaxExtensionLength;
    const std::string extension = hasExtension ? Common::ToUTF8(text.substr(dot)) : "";

    std::wstring stem = text.substr(0, std::min(hasExtension ? dot : text.npos, kMaxNameLength));
    // Leading dots would hide the file. A stem of nothing but dots and spaces is erased whole,
    // since npos as a count means up to the end, and "Attachment" takes its place.
    stem.erase(0, stem.find_first_not_of(L". "));
    // The limit is in bytes, but whole characters are dropped, so none is cut in half. 150
    // two-byte letters with ".pdf" make 304 bytes and shrink to 98 letters, 196 + 4 = 200. The
    // extension alone stays far below the limit, so the loop ends before pop_back could meet an
    // empty stem.
    while (Common::ToUTF8(stem).size() + extension.size() > kMaxNameLength || stem.ends_with(L' '))
        stem.pop_back();
    return (stem.empty() ? "Attachment" : Common::ToUTF8(stem)) + extension;
}

FileLink DataFolder::freshLink(Field field, std::string_view name) const
{
    std::string folder;
    // Drawn again until the folder is unused, so that a new file gets a folder to itself.
    do {
        folder =
            std::string(FileLink::AreaOf(field)) + std::to_string(QRandomGenerator::global()->generate());
    } while ((m_path / folder).exists());
    return FileLink::ToStored(field, folder + '/' + FitName(name));
}

void DataFolder::place(const FileLink& link, const std::function<bool(const CPath&)>& write) const
{
    // Made again, it would take the file away from the other files of the library, wherever they have gone.
    Require(m_path.is_directory(), Status::DataFolderMissing);
    const CPath target = link.storedName().empty() ? CPath() : fileOf(link);
    Require(!target.empty() && !target.exists(), Status::FileAccessDenied);
    const CPath folder = parentOf(target);
    // Set only after the target is known not to exist; earlier, a refused call would remove the
    // file already there.
    auto undo = qScopeGuard([&] { remove(link); });
    if (folder.exists()) {
        stage(target, write);
    } else {
        // The folder comes with its file, so that a stopped copy leaves no empty one either.
        RequireWritten(CDir::create(parentOf(folder)));
        stage(folder, [&](const CPath& staged) {
            return CDir::create(staged, false) && write(staged / target.get_item(CPath::item_name));
        });
    }
    // The record that names the file is about to be reported as saved.
    for (CPath item = target; item != m_path; item = parentOf(item))
        MakeDurable(item);
    // Not before the files are durable: a failure up to here takes the new file away again.
    undo.dismiss();
}

void DataFolder::stage(const CPath& target, const std::function<bool(const CPath&)>& write) const
{
    removeAbandoned();
    // Inside the data folder, because rename can't cross file systems and replaces the target in
    // one step only within one.
    const CPath staged = Orvane::CP::StagingPathIn(m_path.native()).string();
    auto undo = qScopeGuard([&] { CDir::remove(staged); });
    RequireWritten(write(staged) && ::rename(staged.utf8().c_str(), target.utf8().c_str()) == 0);
    undo.dismiss();
}

bool LinkOrCopy(const CPath& source, const CPath& target)
{
    // The source is resolved first so that the new name belongs to the file and not to a symbolic
    // link. Folders can't be hard linked and some file systems have no hard links; both end up
    // copied.
    return ::link(source.canonical().utf8().c_str(), target.utf8().c_str()) == 0 ||
           copyWritable(source, target);
}

} // namespace Engine
