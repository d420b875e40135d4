/*
 * Checks, installs and removes the suite's components, each known by its rule number. installCheck
 * and makeChange walk the rules and hand an item's method name to run, which picks the operation;
 * the answers become initial states in the one case and a count of failures in the other.
 * makeChange reads the states that the rules hold at that time, so they must be set before it is
 * called, unless everything is to be removed. Changes to the user's and the system's folders go
 * through the FileToolbox, and what is done or kept back is told to the InstallLog.
 */
#include "desktop/customizer/Components.h"

#include "desktop/customizer/DesktopEntries.h"
#include "desktop/customizer/FileToolbox.h"
#include "desktop/customizer/HostDiscovery.h"
#include "desktop/customizer/InstallLog.h"
#include "desktop/customizer/InstallRoots.h"
#include "desktop/customizer/qcRules.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CTemporaryFolder.h"
#include "foundation/prefs/Preferences.h"
#include "platform/Folders.h"
#include "wordapi/AddIn.h"

#include <QDir>
#include <QFileInfo>

namespace Customizer {

namespace {

std::filesystem::path pathOf(const QString& path)
{
    return path.toStdString();
}

// A folder's entry names, hidden ones included; none when it can't be read.
std::optional<QStringList> listing(const QString& folder)
{
    // An empty name would make QDir stand for the working directory, whose entries would then be
    // taken for the folder's, so it is turned away below.
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists() || !dir.isReadable())
        return std::nullopt;
    // System is needed for links whose target is gone: without it a bundle link left behind by a
    // suite that has moved would be neither found nor removed.
    return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// A desktop entry of the suite's, as shipped in its tree.
QString shippedEntry(const QString& file)
{
    // The shipped entries lie in a folder beside the resources folder, hence the step up.
    return QDir(Platform::Folders::resources()).filePath(QStringLiteral("../applications/") + file);
}

// The shipped entry names its program alone, which the desktop looks for on the PATH, where the suite's
// folder seldom is: the copy names it by its whole path, and its icon too. Empty when the entry can't be
// read.
QByteArray entryNamingPaths(const QString& file)
{
    // installEntry takes the empty answer as a failure and writes no entry from it.
    QFile shipped(shippedEntry(file));
    if (!shipped.open(QIODevice::ReadOnly))
        return {};
    return DesktopEntries::namingPaths(
        shipped.readAll(), Platform::Folders::programs(),
        QDir(Platform::Folders::resources()).filePath(QStringLiteral("../icons/hicolor/scalable/apps")));
}

QString userEntry(const QString& file)
{
    return Platform::Folders::applicationData() + QStringLiteral("/applications/") + file;
}

QString systemEntry(const QString& file)
{
    return QString::fromStdString(SystemPath("/usr/share/applications/" + file.toStdString()).string());
}

// Whether a file holds the same bytes as the shipped one; what isn't a file counts as the same.
bool sameFile(const QString& shipped, const QString& installed)
{
    // isFile follows links, so a link to a file has to be asked about separately. A link or a
    // folder is thus not compared, and removeItemsAtPath removes it by its name alone.
    const QFileInfo info(installed);
    if (!info.isFile() || info.isSymLink() || !QFileInfo(shipped).isFile())
        return true;
    // Different sizes settle it without reading either file.
    if (info.size() != QFileInfo(shipped).size())
        return false;
    // An installed file that can't be read counts as changed, and so is kept. The test of theirs
    // matters: two failed reads would otherwise compare equal.
    const std::optional<std::string> theirs = CFileUtils::read(CPath(installed.toStdString()));
    return theirs && theirs == CFileUtils::read(CPath(shipped.toStdString()));
}

// The suite's modules, or those of another installed copy.
QString modulesFolder(const QString& source)
{
    // A source that is empty or no folder falls back to the modules of the running suite.
    return !source.isEmpty() && QFileInfo(source).isDir()
               ? QDir(source).filePath(QStringLiteral("lib/quillmark"))
               : Platform::Folders::modules();
}

} // namespace

// Walks the table of versions and modules and keeps those whose file exists, so a version without
// a row, or a copy that lacks the module, gives an empty list rather than an error.
std::vector<Components::Build> Components::builds(const QString& source, std::optional<int> version)
{
    std::vector<Build> found;
    for (const auto& [fits, module] : Word::kAddInBuilds) {
        const QString file =
            QDir(modulesFolder(source))
                .filePath(QString::fromUtf8(module.data(), static_cast<qsizetype>(module.size())));
        // With version 16 only the rows for 16 pass; with no version every row does, provided its
        // file is there.
        if ((!version || *version == fits) && QFileInfo::exists(file))
            found.push_back({bundleForVersion(fits), file});
    }
    return found;
}

// The three objects are held by reference and must outlive this one.
Components::Components(FileToolbox& files, HostDiscovery& hosts, qcRules& rules)
    : m_files(files), m_hosts(hosts), m_rules(rules)
{
}

// The order counts, as bundleForVersion picks by position. Check and removal know the add-in by
// these names alone: a link under a name taken off the list would no longer be found.
const QStringList& Components::bundleNames()
{
    static const QStringList names{
        QStringLiteral("Quillmark INKW Word 2008.bundle"), QStringLiteral("Quillmark INKW Word 2011.bundle"),
        QStringLiteral("Quillmark INKW Word 2016.bundle"), QStringLiteral("Quillmark INKW Word 16.bundle")};
    return names;
}

// Maps a major version to a position in bundleNames: 15 gives the third name, while 13 has no case
// and gives an empty one.
QString Components::bundleForVersion(int version)
{
    switch (version) {
    case 12: return bundleNames()[0];
    case 14: return bundleNames()[1];
    case 15: return bundleNames()[2];
    case 16: return bundleNames()[3];
    default: return {};
    }
}

// Check starts from 0 and turns to 1 at the first bundle found. Install and removal start from 1
// and drop to 0 on a failure, but go on with the remaining folders, so one that can't be written
// doesn't keep the add-in from the others.
int Components::installWordMode(int mode, int, const QString& source)
{
    InstallLog::install(QStringLiteral("Inkwell"), mode);
    if (!m_hosts.checkWordExists()) {
        InstallLog::itemResult(kUnavailable, {});
        return kUnavailable;
    }
    int answer = mode == Check ? 0 : 1;
    bool installedAny = false;
    for (const QString& word : m_hosts.wordPaths()) {
        // The build of the host's version, and for the folder of its installed tree, from which the program
        // loads whatever version it stands for, every build, as the tree came with them.
        std::vector<Build> own, every;
        // A host whose program is gone gets no builds: its folders are passed over, which in
        // itself is no failure.
        if (mode == Install && QFileInfo::exists(word)) {
            own = builds(source, m_hosts.getMajorVersion(word));
            // The whole set is gathered only when some build fits the host, so a Word that none
            // fits gets nothing in its tree's folder either.
            if (!own.empty())
                every = builds(source, std::nullopt);
        }
        // Cleaned here and at the comparison below, so that a trailing slash or a doubled one
        // doesn't make the same folder look like another.
        const QString tree = QDir::cleanPath(HostDiscovery::treeStartupFolder(word));
        for (const QString& folder : m_hosts.getWordStartupFolders(word)) {
            InstallLog::message(QStringLiteral("Processing Startup Folder: ") + folder);
            // A startup folder that is missing or unreadable counts as empty. Install can still go
            // on, since linkBuild makes the folder.
            const QStringList entries = listing(folder).value_or(QStringList());
            if (mode == Check) {
                // A bundle of any version counts, not just the one that fits this host.
                if (std::ranges::any_of(entries,
                                        [](const QString& name) { return bundleNames().contains(name); })) {
                    answer = 1;
                    break;
                }
            } else if (mode == Remove) {
                // Bundles of every version go, so a link made for an earlier version of the host
                // doesn't stay. A failure is remembered and the rest are still tried.
                for (const QString& name : entries)
                    if (bundleNames().contains(name) &&
                        m_files.removeFile(pathOf(QDir(folder).filePath(name))) != 0)
                        answer = 0;
            } else if (mode == Install) {
                // For a host of version 16, with builds for 15 and 16 present, the tree's folder
                // gets both links and each other folder gets the one for 16.
                for (const Build& build : QDir::cleanPath(folder) == tree ? every : own) {
                    if (linkBuild(folder, build))
                        installedAny = true;
                    else
                        answer = 0;
                }
            }
        }
    }
    // Where no build fitted any host, no step failed and the answer would still be 1; having
    // linked nothing makes it 0.
    if (mode == Install && !installedAny)
        answer = 0;
    InstallLog::itemResult(answer, {});
    return answer;
}

// A link, so that the build finds the libraries beside it in the suite.
bool Components::linkBuild(const QString& folder, const Build& build)
{
    const QString target = QDir(folder).filePath(build.name);
    // Each step runs only when the one before answered 0: the folder must exist and the old name
    // be free before the link is made. The link's target is absolute because a relative one would
    // be looked up from the startup folder.
    return m_files.makeDir(pathOf(folder)) == 0 && m_files.removeFile(pathOf(target)) == 0 &&
           m_files.symLink(pathOf(QFileInfo(build.module).absoluteFilePath()), pathOf(target)) == 0;
}

// The levels chosen for the user and the system matter to install alone; check and removal look in
// both places.
int Components::installServicesMode(int mode, int)
{
    InstallLog::install(QStringLiteral("Quillmark Services"), mode);
    return mode == Check || mode == Install || mode == Remove
               ? installEntry(mode, QStringLiteral("qmservice.desktop"), QStringLiteral("Services"),
                              m_servicesUser, m_servicesSystem)
               : 1;
}

// The entry by which the desktop opens in Quillmark a reference that its search found; qmindex, which
// the application runs over its libraries' record files, answers the search itself.
int Components::installSpotlightMode(int mode, int)
{
    InstallLog::install(QStringLiteral("Spotlight Support"), mode);
    return mode == Check || mode == Install || mode == Remove
               ? installEntry(mode, QStringLiteral("qmindex.desktop"), QStringLiteral("Spotlight"),
                              m_spotlightUser, m_spotlightSystem)
               : 0;
}

// Check needs the entry in one of the two places to call it installed. Removal tries both whatever
// the levels say, while install writes to the places wanted.
int Components::installEntry(int mode, const QString& file, const QString& what, bool forUser, bool forSystem)
{
    const bool user = QFileInfo::exists(userEntry(file));
    const bool system = QFileInfo::exists(systemEntry(file));
    if (mode == Check) {
        if (user)
            InstallLog::message(QStringLiteral("Found User-level ") + what);
        if (system)
            InstallLog::message(QStringLiteral("Found System-level ") + what);
        if (!user && !system)
            InstallLog::message(QStringLiteral("CHECK: Did not find installed ") + what);
        return user || system ? kInstalled : kNotInstalled;
    }
    // The user's entry goes first; when it can't be removed, the system's is not tried and the
    // answer is 0.
    if (mode == Remove)
        return m_files.removeFile(pathOf(userEntry(file))) == 0 &&
                       m_files.removeFile(pathOf(systemEntry(file))) == 0
                   ? 1
                   : 0;
    // The text with the paths filled in exists in memory only, and copyPath works from a file, so
    // it is written to a temporary folder that has to last until both copies are made.
    const CTemporaryFolder folder;
    const CPath entry = folder / file.toStdString();
    const QByteArray text = entryNamingPaths(file);
    // With neither place wanted this is false from the start, and the answer is 0.
    bool copied = (forUser || forSystem) && !text.isEmpty() &&
                  CFileUtils::write(entry, std::string_view(text.constData(), text.size()));
    for (const auto& [wanted, target] :
         {std::pair(forUser, userEntry(file)), std::pair(forSystem, systemEntry(file))}) {
        if (!wanted)
            continue;
        m_files.makeDir(pathOf(QFileInfo(target).absolutePath()));
        // The copy stands before the && so that it is tried even after an earlier failure, which
        // still decides the answer: if the user's copy fails and the system's succeeds, the system
        // has its entry and the answer is 0.
        copied = m_files.copyPath(entry.native(), pathOf(target)) == 0 && copied;
    }
    return copied ? 1 : 0;
}

// The destination is the folder, and the item's name from the rules is the file in it. An absent
// file is answered as unavailable, not as not installed; an install without a source copies
// nothing and answers 0.
int Components::installFileMode(int mode, int item, const QString& source, const QString& destination)
{
    InstallLog::message(QStringLiteral("File: ") + (source.isEmpty() ? QStringLiteral("(null)") : source));
    const QString target = QDir(destination).filePath(m_rules.getItemName(item).value_or(QString()));
    int answer = 0;
    if (mode == Check)
        answer = QFileInfo::exists(target) ? kInstalled : kUnavailable;
    else if (mode == Install && !source.isEmpty())
        answer = m_files.copyPath(pathOf(source), pathOf(target)) == 0 ? 1 : 0;
    InstallLog::itemResult(answer, {});
    return answer;
}

// Unlike installFileMode, the destination is the item itself. Removal is done only when no source
// is given; a removal that names one answers 0 and leaves the folder alone.
int Components::installDirMode(int mode, int, const QString& source, const QString& destination)
{
    InstallLog::message(QStringLiteral("Dir: ") + (source.isEmpty() ? QStringLiteral("(null)") : source));
    int answer = 0;
    if (mode == Check)
        answer = !destination.isEmpty() && QFileInfo::exists(destination) ? kInstalled : kUnavailable;
    else if (mode == Install && !source.isEmpty() && !destination.isEmpty())
        answer = m_files.copyPath(pathOf(source), pathOf(destination)) == 0 ? 1 : 0;
    else if (mode == Remove && !destination.isEmpty() && source.isEmpty())
        answer = m_files.removeFile(pathOf(destination)) == 0 ? 1 : 0;
    InstallLog::itemResult(answer, {});
    return answer;
}

// There is nothing to install or remove here, so the other modes answer 1 without doing anything.
int Components::installUninstMode(int mode, int)
{
    return mode == Check ? kNotInstalled : 1;
}

QString Components::contentFolder(const QString& kind)
{
    return Common::Preferences::GetDefaultFolder(CPath(kind)).qstring();
}

int Components::installCategoryMode(int mode, int item)
{
    InstallLog::install(QStringLiteral("Quillmark Content Files"), mode);
    // Only the first of the item's files counts, as the name of its kind; a rule without files
    // gives an empty name and the answer 0.
    const QString kind = m_rules.getItemFiles(item).value_or(QStringList()).value(0);
    if (kind.isEmpty())
        return 0;
    const QString shipped = QDir(Platform::Folders::resources()).filePath(kind);
    const QString installed = contentFolder(kind);
    switch (mode) {
    // Installed means that every shipped name is present, whatever the files contain.
    case Check: return itemsAtPath(shipped, installed) ? kInstalled : kNotInstalled;
    case Install: return m_files.copyPath(pathOf(shipped), pathOf(installed)) == 0 ? 1 : 0;
    case Remove: return removeItemsAtPath(shipped, installed) ? 1 : 0;
    default: return 0;
    }
}

// Install and removal stop at the first kind that fails: the kinds before it stay changed and
// those after it are untouched.
int Components::installAllCategoriesMode(int mode, int item)
{
    InstallLog::install(QStringLiteral("Quillmark Content Files"), mode);
    const QStringList kinds = m_rules.getItemFiles(item).value_or(QStringList());
    if (kinds.isEmpty())
        return 0;
    int present = 0;
    for (const QString& kind : kinds) {
        const QString shipped = QDir(Platform::Folders::resources()).filePath(kind);
        const QString installed = contentFolder(kind);
        if (mode == Check)
            present += itemsAtPath(shipped, installed) ? 1 : 0;
        else if (mode == Install && m_files.copyPath(pathOf(shipped), pathOf(installed)) != 0)
            return 0;
        else if (mode == Remove && !removeItemsAtPath(shipped, installed))
            return 0;
    }
    if (mode != Check)
        return 1;
    // With three kinds, none present is not installed, three is installed, and one or two is
    // mixed.
    return present == 0 ? kNotInstalled : present == kinds.size() ? kInstalled : kMixed;
}

// Compares names only; one in common is enough.
bool Components::someItemsAtPath(const QString& from, const QString& in) const
{
    const auto source = listing(from), target = listing(in);
    if (!source || !target || source->isEmpty() || target->isEmpty())
        return false;
    return std::ranges::any_of(*source, [&](const QString& name) { return target->contains(name); });
}

bool Components::itemsAtPath(const QString& from, const QString& in) const
{
    const auto source = listing(from), target = listing(in);
    // An empty source has to be caught here, as all_of is true for an empty list and would report
    // content that was never shipped as installed.
    if (!source || !target || source->isEmpty() || target->isEmpty())
        return false;
    return std::ranges::all_of(*source, [&](const QString& name) { return target->contains(name); });
}

// A file of that name that differs from the shipped one is the user's, as a shipped style changed and saved
// under its own name: it stays, and the log says so.
bool Components::removeItemsAtPath(const QString& from, const QString& in)
{
    const auto source = listing(from), target = listing(in);
    // Without the shipped names there is no telling which files are the suite's, so nothing is
    // removed and the removal fails.
    if (!source || source->isEmpty())
        return false;
    if (!target || target->isEmpty())
        return true; // Nothing of it is there.
    for (const QString& name : *source) {
        const QString installed = QDir(in).filePath(name);
        // Only shipped names are looked at, so files that the user added under other names are
        // never touched.
        if (!target->contains(name))
            continue;
        if (!sameFile(QDir(from).filePath(name), installed)) {
            InstallLog::message(QStringLiteral("Kept changed file: ") + installed);
            continue;
        }
        // Stops at the first file that can't be removed; those removed before it are gone.
        if (m_files.removeFile(pathOf(installed)) != 0)
            return false;
    }
    return true;
}

// The names are compared exactly, so the callers trim them first.
int Components::run(const QString& method, int mode, int item)
{
    if (method == QLatin1String("inst_Word"))
        return installWordMode(mode, item);
    if (method == QLatin1String("inst_File"))
        return installFileMode(mode, item, {}, QString::fromStdString(InstalledSuite().string()));
    if (method == QLatin1String("inst_Dir"))
        return installDirMode(mode, item, {}, {});
    if (method == QLatin1String("inst_Services"))
        return installServicesMode(mode, item);
    if (method == QLatin1String("inst_Spotlight"))
        return installSpotlightMode(mode, item);
    if (method == QLatin1String("inst_Uninst") && mode == Check)
        return installUninstMode(mode, item);
    if (method == QLatin1String("inst_allCategories"))
        return installAllCategoriesMode(mode, item);
    if (method == QLatin1String("inst_Category"))
        return installCategoryMode(mode, item);
    // A method that isn't known makes its component unavailable when checked, and counts as failed
    // when a change is asked for.
    return mode == Check ? kUnavailable : 0;
}

void Components::installCheck()
{
    // Rules without a method are passed over, and their state is left as it is.
    for (int item = 0; item < m_rules.count(); ++item)
        if (const auto method = m_rules.getItemMethod(item))
            m_rules.setInitialItemState(item, run(method->trimmed(), Check, item));
}

int Components::makeChange(bool uninstallAll, QLatin1String only)
{
    int failed = 0;
    InstallLog::message({});
    InstallLog::message({});
    InstallLog::message(uninstallAll ? QStringLiteral("Customize un-install")
                                     : QStringLiteral("Customize install"));
    InstallLog::message({});
    for (int item = 0; item < m_rules.count(); ++item) {
        const auto method = m_rules.getItemMethod(item);
        // An empty filter lets every method through; a rule without one is never acted on.
        if (!method || (!only.isEmpty() && method->trimmed() != only))
            continue;
        const QString description = m_rules.getItemDesc(item).value_or(QString()).trimmed();
        const int state = m_rules.getItemState(item);
        // A mixed or unavailable component expresses no wish and is left alone, unless everything
        // is to go.
        if (!uninstallAll && state != kInstalled && state != kNotInstalled)
            continue;
        // The state is what is wanted, not what was found: installed means install it, also when
        // it is there already.
        const int mode = uninstallAll || state == kNotInstalled ? Remove : Install;
        const QString text =
            (mode == Install ? QStringLiteral("Installing: ") : QStringLiteral("Uninstalling: ")) +
            description;
        const QString key = method->trimmed();
        int answer = 0;
        // The add-in's old links of every version are cleared before the new ones are made. If
        // that doesn't answer 1, which includes there being no Word, nothing is installed and the
        // item counts as failed.
        if (key == QLatin1String("inst_Word") && mode == Install)
            answer = installWordMode(Remove, item) == 1 ? installWordMode(Install, item) : 0;
        else
            answer = run(key, mode, item);
        // What can't be on this computer, as the add-in where there is no word processor, has nothing to
        // remove.
        const bool succeeded = answer == 1 || (mode == Remove && answer == kUnavailable);
        InstallLog::message(
            text + (succeeded ? QStringLiteral(" Result: Succeeded") : QStringLiteral(" Result: Failed")));
        failed += succeeded ? 0 : 1;
    }
    return failed;
}

} // namespace Customizer
