/*
 * Translates between the text of a link field, the links in it, and the places they lead to. A
 * link is either stored, with a path inside the data folder, or an outside file, or elsewhere.
 * storedName() and outsideFile() work this out from the text at each call and answer with an empty
 * value when the link is of another kind, and identity() and isElsewhere() build on them.
 */
#include "engine/store/files/FileLink.h"

#include "foundation/text/QtText.h"
#include "foundation/text/TextPieces.h"

#include <QUrl>

namespace Engine {

namespace {

constexpr std::string_view kScheme = "attached-doc://";

// So that one file has one name, and no name leads upwards.
bool isPlainRelativePath(std::string_view path)
{
    // An empty part comes from a doubled, leading or trailing slash, so "PDF//a.pdf" is refused
    // just as "PDF/../a.pdf" is.
    const auto isOdd = [](std::string_view part) { return part.empty() || part == "." || part == ".."; };
    return !path.empty() && path.find('\0') == path.npos &&
           std::ranges::none_of(Common::Split(path, '/'), isOdd);
}

} // namespace

std::vector<FileLink> FileLink::AllIn(Field field, std::string_view fieldText)
{
    std::vector<FileLink> links;
    for (const std::string_view line : Common::NonEmptyLines(fieldText))
        links.push_back({field, std::string(line)});
    return links;
}

std::string FileLink::FieldText(std::span<const FileLink> links)
{
    std::vector<std::string_view> lines(links.size());
    std::ranges::transform(links, lines.begin(), &FileLink::text);
    return Common::Join(lines, "\r");
}

std::string_view FileLink::AreaOf(Field field)
{
    return field == Field::Figure ? "Figures/" : "PDF/";
}

FileLink FileLink::ToStored(Field field, std::string_view storedName)
{
    if (field == Field::Figure)
        return {field, std::string(storedName)};
    return {field, std::string(kScheme).append(storedName.substr(AreaOf(field).size()))};
}

FileLink FileLink::ToOutsideFile(const CPath& file)
{
    const QUrl address = QUrl::fromLocalFile(QFileInfo(file.qstring()).absoluteFilePath());
    return {Field::FileAttachments, address.toEncoded().toStdString()};
}

std::string FileLink::storedName() const
{
    std::string name;
    if (field == Field::Figure && text.starts_with(AreaOf(field)))
        name = text;
    else if (field == Field::FileAttachments && text.starts_with(kScheme))
        name = std::string(AreaOf(field)).append(text, kScheme.size());
    // A link of another kind leaves `name` empty, which doesn't pass as a plain path either.
    return isPlainRelativePath(name) ? name : std::string();
}

CPath FileLink::outsideFile() const
{
    if (field != Field::FileAttachments)
        return {};
    if (text.starts_with('/'))
        return text;
    QUrl address(ToQString(text));
    if (address.host() == "localhost")
        address.setHost({});
    return address.isLocalFile() ? CPath(address.toLocalFile()) : CPath();
}

std::string FileLink::identity() const
{
    // Each stored file has a folder of its own, unless the link was written by hand.
    const std::string name = storedName();
    // "PDF/1234/paper.pdf" has two slashes and gives "PDF/1234"; "PDF/paper.pdf" has one and
    // stands for itself, as its folder may hold other files.
    return std::ranges::count(name, '/') == 2 ? name.substr(0, name.rfind('/')) : name;
}

bool FileLink::isElsewhere() const
{
    return field == Field::FileAttachments && !text.starts_with(kScheme) && outsideFile().empty();
}

std::string FileLink::ElsewhereIn(std::string_view fieldText)
{
    std::vector<FileLink> elsewhere = AllIn(Field::FileAttachments, fieldText);
    std::erase_if(elsewhere, [](const FileLink& link) { return !link.isElsewhere(); });
    return FieldText(elsewhere);
}

} // namespace Engine
