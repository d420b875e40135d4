#pragma once

#include <QStringList>

#include <optional>
#include <vector>

namespace Customizer {

class FileToolbox;
class HostDiscovery;
class qcRules;

// Checks, installs and removes each component of the rules. Every operation takes a mode (1 check, 2 install,
// 3 remove) and the rule's number. A check answers the item's state; install and remove answer 1 when they
// did what they were asked, else 0.
class Components {
public:
    enum Mode { Check = 1, Install = 2, Remove = 3 };

    Components(FileToolbox& files, HostDiscovery& hosts, qcRules& rules);

    // Where the Services entry goes: the user's menus, the system's, or both.
    void setServicesLevels(bool user, bool system) { m_servicesUser = user, m_servicesSystem = system; }
    // Likewise the entry that opens what the desktop's search finds.
    void setSpotlightLevels(bool user, bool system) { m_spotlightUser = user, m_spotlightSystem = system; }

    int installWordMode(int mode, int item, const QString& source = {});
    int installServicesMode(int mode, int item);
    int installSpotlightMode(int mode, int item);
    int installFileMode(int mode, int item, const QString& source, const QString& destination);
    int installDirMode(int mode, int item, const QString& source, const QString& destination);
    int installUninstMode(int mode, int item);
    int installCategoryMode(int mode, int item);
    int installAllCategoriesMode(int mode, int item);

    // The name of the add-in build for a host version; empty when none fits it.
    static QString bundleForVersion(int version);
    static const QStringList& bundleNames();

    // The user's folder of a kind of content files.
    static QString contentFolder(const QString& kind);

    bool someItemsAtPath(const QString& from, const QString& in) const;
    bool itemsAtPath(const QString& from, const QString& in) const;
    bool removeItemsAtPath(const QString& from, const QString& in);

    // Every component's check, as its initial state.
    void installCheck();
    // Each component installed or removed by its current state, or all removed; where a method is given,
    // only the components of that method. Answers how many failed.
    int makeChange(bool uninstallAll, QLatin1String method = {});

private:
    struct Build {
        QString name;   // In a startup folder.
        QString module; // The file it links to.
    };
    // Those of that version, or all, that the suite or the copy at `source` has.
    static std::vector<Build> builds(const QString& source, std::optional<int> version);
    bool linkBuild(const QString& folder, const Build& build);
    int run(const QString& method, int mode, int item);
    // A desktop entry of the suite's in the user's applications folder, the system's, or both; `what` names
    // it in the log.
    int installEntry(int mode, const QString& file, const QString& what, bool forUser, bool forSystem);

    FileToolbox& m_files;
    HostDiscovery& m_hosts;
    qcRules& m_rules;
    bool m_servicesUser = true;
    bool m_servicesSystem = false;
    bool m_spotlightUser = true;
    bool m_spotlightSystem = false;
};

} // namespace Customizer
