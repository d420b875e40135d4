#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>

namespace Customizer {

class FileToolbox;

// The desktop entries of an installed suite, as the desktop finds them where it looks for the user's: each
// names its program and its icon by their whole paths, since the suite's folder is on neither the PATH nor
// the icon theme's.
class DesktopEntries {
public:
    // The entry with its commands naming the programs of `programs` and its icon the file in `icons`, where
    // there is one.
    static QByteArray namingPaths(const QByteArray& entry, const QString& programs, const QString& icons);
    // The entries of the suite's programs, put in the user's applications folder, each as it names its own
    // parts: the application, the word processor and the dictionary loader, which a file manager offers
    // for a term list; and the kinds of the suite's files, which they open. False when one could not be put
    // there.
    static bool install(FileToolbox& files, const std::filesystem::path& suite);

private:
    static bool installTypes(FileToolbox& files, const QString& package);
};

} // namespace Customizer
