#include "desktop/customizer/HostDiscovery.h"

#include "desktop/customizer/Breadcrumbs.h"
#include "desktop/customizer/InstallLog.h"
#include "desktop/customizer/InstallRoots.h"
#include "desktop/customizer/WordLocation.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "wordapi/AddIn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Customizer {

namespace {

QStringList entryFolders()
{
    QStringList folders{Platform::Folders::applicationData() + QStringLiteral("/applications"),
                        QString::fromStdString(SystemPath("/usr/share/applications").string()),
                        QString::fromStdString(SystemPath("/usr/local/share/applications").string())};
    const QDir applications(QString::fromStdString(ApplicationsFolder().string()));
    for (const QString& suite : applications.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << applications.filePath(suite + QStringLiteral("/share/applications"));
    return folders;
}

// A value's text: \s, \n, \t, \r and \\ stand for a blank, a line end, a tab, a return and a backslash.
QString unescaped(const QString& value)
{
    QString text;
    for (qsizetype at = 0; at < value.size(); ++at) {
        if (value[at] != '\\' || at + 1 == value.size()) {
            text += value[at];
            continue;
        }
        switch (const QChar next = value[++at]; next.unicode()) {
        case 's': text += ' '; break;
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'r': text += '\r'; break;
        case '\\': text += '\\'; break;
        default: text += '\\', text += next;
        }
    }
    return text;
}

// The keys of the [Desktop Entry] group.
std::map<QString, QString> readEntry(const QString& file)
{
    std::map<QString, QString> keys;
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    for (const QByteArray& raw : entry.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('['))
            inGroup = line == QStringLiteral("[Desktop Entry]");
        else if (const auto equals = line.indexOf('='); inGroup && equals > 0)
            keys.emplace(line.left(equals).trimmed(), unescaped(line.mid(equals + 1).trimmed()));
    }
    return keys;
}

// The first argument of a command: up to a blank, or quoted, as a path with a blank must be, its quotes'
// reserved characters escaped.
QString firstArgument(const QString& command)
{
    if (!command.startsWith('"'))
        return command.section(' ', 0, 0);
    QString argument;
    for (qsizetype at = 1; at < command.size() && command[at] != '"'; ++at)
        argument += command[at] == '\\' && at + 1 < command.size() ? command[++at] : command[at];
    return argument;
}

// The program that Exec names, found as the desktop would, or beside the entry's installed tree.
QString programOf(const QString& exec, const QString& entryFolder)
{
    const QString program = firstArgument(exec);
    if (program.isEmpty() || QFileInfo(program).isAbsolute())
        return program;
    const QString beside = QDir(entryFolder).filePath(QStringLiteral("../../bin/") + program);
    if (QFileInfo(beside).isExecutable())
        return QFileInfo(beside).absoluteFilePath();
    return QStandardPaths::findExecutable(program);
}

// The installed tree that holds a host's program.
QString prefixOf(const QString& word)
{
    return QFileInfo(QFileInfo(word).absolutePath()).path();
}

} // namespace

// A desktop entry that starts the host, with the version that its command gives the host.
std::optional<HostDiscovery::Entry> HostDiscovery::hostOf(const QString& file)
{
    const auto keys = readEntry(file);
    const auto exec = keys.find(QStringLiteral("Exec"));
    if (exec == keys.end())
        return std::nullopt;
    Entry entry{programOf(exec->second, QFileInfo(file).absolutePath()), kNewestVersion};
    if (QFileInfo(entry.program).fileName() != QLatin1String(Platform::kWordProcessorProgram.data()))
        return std::nullopt;
    const QStringList words = exec->second.split(' ', Qt::SkipEmptyParts);
    if (const auto option = words.indexOf(QStringLiteral("--host-version")); option >= 0)
        entry.version = words.value(option + 1).toInt();
    return entry;
}

HostDiscovery::HostDiscovery(Breadcrumbs& crumbs) : m_crumbs(crumbs) {}

QStringList HostDiscovery::applicationsForType(const QString& mimeType)
{
    QStringList programs, canonical;
    for (const QString& folder : entryFolders())
        for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files)) {
            const auto keys = readEntry(file.filePath());
            const auto types = keys.find(QStringLiteral("MimeType"));
            const auto exec = keys.find(QStringLiteral("Exec"));
            if (types == keys.end() || exec == keys.end() ||
                !types->second.split(';', Qt::SkipEmptyParts).contains(mimeType))
                continue;
            const QString program = programOf(exec->second, file.absolutePath());
            // The user's entry and the one in the program's own tree name one program.
            const QString same = QFileInfo(program).canonicalFilePath();
            if (program.isEmpty() || (!same.isEmpty() && canonical.contains(same)))
                continue;
            programs << program;
            canonical << same;
        }
    return programs;
}

bool HostDiscovery::isAppWithBundleIDRunning(std::string_view program)
{
    return !program.empty() && Platform::EventEndpoint::shared().connectTo(program) != nullptr;
}

bool HostDiscovery::isWordRunning()
{
    return isAppWithBundleIDRunning(Platform::kWordProcessorProgram);
}

const std::vector<HostDiscovery::Entry>& HostDiscovery::entries()
{
    if (m_entries)
        return *m_entries;
    m_entries.emplace();
    for (const QString& folder : entryFolders())
        for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files))
            if (const auto entry = hostOf(file.filePath()))
                m_entries->push_back(*entry);
    return *m_entries;
}

int HostDiscovery::getMajorVersion(const QString& program)
{
    if (program.isEmpty())
        return kUnknownVersion;
    const QString canonical = QFileInfo(program).canonicalFilePath();
    for (const Entry& entry : entries())
        if (QFileInfo(entry.program).canonicalFilePath() == canonical)
            return entry.version;
    // A host located by hand: the entry that its own tree holds.
    const QString folder = QFileInfo(program).dir().filePath(QStringLiteral("../share/applications"));
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files))
        if (const auto entry = hostOf(file.filePath());
            entry && QFileInfo(entry->program).canonicalFilePath() == canonical)
            return entry->version;
    // One that no entry starts, as the build's own, stands for the version it runs as when not told.
    const QFileInfo file(program);
    if (file.fileName() == QLatin1String(Platform::kWordProcessorProgram.data()) && file.isFile() &&
        file.isExecutable())
        return kNewestVersion;
    return kUnknownVersion;
}

QStringList HostDiscovery::findApplicationsWithBundleIdentifier(int fromVersion, int toVersion)
{
    InstallLog::message(QStringLiteral("findApplicationsWithBundleIdentifier: ") +
                        QLatin1String(Platform::kWordProcessorProgram.data()));
    QStringList found;
    for (const Entry& entry : entries())
        if (QFileInfo::exists(entry.program) && entry.version >= fromVersion && entry.version <= toVersion)
            found << entry.program;
    return found;
}

void HostDiscovery::addToWordPaths(const QStringList& paths)
{
    for (const QString& path : paths) {
        const QString word = WordLocation::parse(path).word;
        if (!word.isEmpty() && !m_wordPaths.contains(word, Qt::CaseInsensitive))
            m_wordPaths << word;
    }
}

const QStringList& HostDiscovery::wordPaths()
{
    if (!m_wordPaths.isEmpty())
        return m_wordPaths;
    addToWordPaths(m_crumbs.words());
    addToWordPaths(findApplicationsWithBundleIdentifier(12, 99));
    if (!m_wordPaths.isEmpty())
        InstallLog::message(QStringLiteral("Determine Word Paths: ") +
                            m_wordPaths.join(QStringLiteral(", ")));
    return m_wordPaths;
}

void HostDiscovery::refresh()
{
    m_entries.reset();
    m_wordPaths.clear();
    constructWordAndStartupPaths();
}

QStringList HostDiscovery::getWordStartupFolders(const QString& word)
{
    const int version = getMajorVersion(word);
    InstallLog::message(
        QStringLiteral("Word Startup Folder(s) for: \"%1\", Version: %2.").arg(word).arg(version));
    QStringList folders;
    const auto add = [&folders](const QString& folder) {
        folders << folder;
        InstallLog::message(QStringLiteral("    --> \"%1\"").arg(folder));
    };
    for (const QString& crumb : m_crumbs.words()) {
        const WordLocation location = WordLocation::parse(crumb);
        if (WordLocation::same(location.word, word) && !location.startup.isEmpty())
            add(location.startup);
    }
    for (const std::filesystem::path& folder : Word::StartupFolders(
             prefixOf(word).toStdString(), Platform::Folders::applicationData().toStdString(), version))
        add(QString::fromStdString(folder.string()));
    return folders;
}

QString HostDiscovery::treeStartupFolder(const QString& word)
{
    // The oldest hosts load from that folder alone.
    return QString::fromStdString(
        Word::StartupFolders(prefixOf(word).toStdString(), {}, Word::kAddInBuilds[0].first).back().string());
}

QStringList HostDiscovery::getOldINKWFiles(const QString& folder)
{
    QStringList files;
    const QDir startup(folder);
    for (const QString& name :
         startup.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (name.startsWith(QStringLiteral("Quillmark")))
            files << startup.filePath(name);
    return files;
}

void HostDiscovery::constructWordAndStartupPaths()
{
    m_wordAndStartupPaths.clear();
    for (const QString& word : wordPaths()) {
        if (!QFileInfo::exists(word))
            continue;
        const int version = getMajorVersion(word);
        const QStringList folders = getWordStartupFolders(word);
        if (version > 11 && !folders.isEmpty())
            m_wordAndStartupPaths << WordLocation{word, folders.front(), QString::number(version)}.record();
    }
}

} // namespace Customizer
