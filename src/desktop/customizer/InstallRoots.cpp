#include "desktop/customizer/InstallRoots.h"

#include "platform/Folders.h"

namespace Customizer {

const char* const kBundledVersion = QUILLMARK_VERSION;
const int kBuildNumber = QUILLMARK_BUILD_NUMBER;

std::filesystem::path ApplicationsFolder()
{
    return strApplicationsFolder.utf8();
}

std::filesystem::path InstalledSuite()
{
    return ApplicationsFolder() / std::filesystem::path(std::wstring(kProductName));
}

std::filesystem::path CustomizerResources()
{
    const std::string folder = strCustomizerResources.utf8();
    return folder.empty() ? std::filesystem::path(Platform::Folders::resources().toStdString()) / "Customizer"
                          : std::filesystem::path(folder);
}

std::filesystem::path SystemPath(std::string_view absolute)
{
    return std::filesystem::path(strSystemRoot.utf8()) / std::filesystem::path(absolute).relative_path();
}

} // namespace Customizer
