#pragma once

#include <QStringList>

#include <map>

namespace Customizer {

class Breadcrumbs;

// The word processors on this machine, found through their desktop entries (a host's entry starts qmwrite,
// with --host-version giving its major version) and through the locations the user gave, and the startup
// folders from which each loads add-ins.
class HostDiscovery {
public:
    static constexpr int kUnknownVersion = 255;
    // What a host is when its command doesn't say.
    static constexpr int kNewestVersion = 16;

    explicit HostDiscovery(Breadcrumbs& crumbs);

    static bool isAppWithBundleIDRunning(std::string_view program);
    // The programs of the desktop entries that open files of that type, as the desktop would start them,
    // each once, in the order of the folders that the desktop looks in.
    static QStringList applicationsForType(const QString& mimeType);
    static bool isWordRunning();

    // What the desktop entry that starts it tells; a host that none starts is of the newest version. 255
    // for a program that is no host.
    int getMajorVersion(const QString& program);
    // The hosts that desktop entries name, of these versions.
    QStringList findApplicationsWithBundleIdentifier(int fromVersion, int toVersion);

    // Found once; `refresh` finds them again, as after the user located one.
    const QStringList& wordPaths();
    void refresh();
    bool checkWordExists() { return !wordPaths().isEmpty(); }

    QStringList getWordStartupFolders(const QString& word);
    // The startup folder of the host's installed tree, which its program loads from whatever version it
    // stands for.
    static QString treeStartupFolder(const QString& word);
    // The add-in's files in a startup folder: those whose names begin with "Quillmark".
    static QStringList getOldINKWFiles(const QString& folder);

    // One location record for each host of version 12 or later that has a startup folder.
    void constructWordAndStartupPaths();
    const QStringList& wordAndStartupPaths() const { return m_wordAndStartupPaths; }

private:
    struct Entry {
        QString program;
        int version = kUnknownVersion;
    };

    static std::optional<Entry> hostOf(const QString& file);
    void addToWordPaths(const QStringList& paths);
    const std::vector<Entry>& entries();

    Breadcrumbs& m_crumbs;
    std::optional<std::vector<Entry>> m_entries;
    QStringList m_wordPaths;
    QStringList m_wordAndStartupPaths;
};

} // namespace Customizer
