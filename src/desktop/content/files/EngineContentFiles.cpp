#include "desktop/content/files/EngineContentFiles.h"

#include "foundation/failure/StatusError.h"
#include "foundation/text/QtText.h"

#include <QSet>

using Quillmark::FilterParameter;

bool EngineContentFiles::setFolder()
{
    return service()->SetFolder(traits().folder.utf8()) == Status::Ok;
}

std::vector<ContentFileInfo> EngineContentFiles::gather()
{
    std::vector<CBasePtr<Quillmark::IFilter>> catalogue;
    ReportOnError(service()->GetCatalogue(catalogue));

    std::vector<ContentFileInfo> files;
    QSet<QString> names;
    for (const auto& item : catalogue) {
        const QString name = ToQString(item->text(FilterParameter::Name));
        if (name.isEmpty() || names.contains(name))
            continue;
        names << name;
        std::string comments;
        const Status read = item->GetParameter(FilterParameter::Comments, 0, comments);
        const std::wstring refusal = read == Status::Ok || read == Status::NoProperty
                                         ? std::wstring()
                                         : OVServices::StatusMessage(read);
        // The information pane says why a file that is listed can't be used.
        files.push_back({name, ToQString(item->text(FilterParameter::Path)),
                         ToQString(item->text(FilterParameter::Category)),
                         ToQString(item->text(FilterParameter::BasedOn)),
                         refusal.empty() ? ToQString(comments).toStdWString() : refusal, refusal});
    }
    return files;
}

CPath EngineContentFiles::pathOf(const QString& name) const
{
    std::string path;
    return service()->GetPathForName(name.toStdString(), path) == Status::Ok ? CPath(path) : CPath();
}

void EngineContentFiles::setCurrentItem(const QString& name)
{
    m_lastUsed = name;
    emit currentItemChanged();
}

CPath EngineContentFiles::editPathOf(const QString& nameOrPath) const
{
    if (nameOrPath.contains('/'))
        return CPath(nameOrPath);
    const CPath found = pathOf(nameOf(nameOrPath));
    if (found.empty() || (found.exists() && !found.is_directory()))
        return found;
    return CPath(traits().folder.value()) / fileNameOf(nameOrPath);
}

bool EngineContentFiles::isShipped(const CPath& file) const
{
    return !file.empty() &&
           file.get_item(CPath::item_parent).canonical() ==
               Common::Preferences::GetDefaultContentFilePath(traits().shippedFolder).canonical();
}

bool EngineContentFiles::isCustom(const CPath& file) const
{
    const CPath folder = traits().folder.value();
    return !file.empty() && !folder.empty() &&
           file.get_item(CPath::item_parent).canonical() == folder.canonical();
}
