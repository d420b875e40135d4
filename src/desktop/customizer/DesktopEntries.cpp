#include "desktop/customizer/DesktopEntries.h"

#include "desktop/customizer/FileToolbox.h"
#include "foundation/files/CTemporaryFolder.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Customizer {

namespace {

constexpr const char* kEntries[] = {"quillmark.desktop", "qmwrite.desktop", "qmlexicon.desktop"};

// A program as the first argument of an entry's command: quoted, with the characters that the quotes
// reserve escaped, percent signs doubled, and backslashes doubled again for the entry's value.
QString quotedCommand(const QString& program)
{
    QString quoted;
    for (const QChar c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c == '%' ? QStringLiteral("%%") : QString(c);
    }
    return '"' + quoted.replace('\\', QStringLiteral("\\\\")) + '"';
}

// A value's backslashes doubled, as an entry writes them.
QByteArray escaped(const QString& value)
{
    return QString(value).replace('\\', QStringLiteral("\\\\")).toUtf8();
}

} // namespace

QByteArray DesktopEntries::namingPaths(const QByteArray& entry, const QString& programs, const QString& icons)
{
    QByteArrayList lines = entry.split('\n');
    for (QByteArray& line : lines) {
        if (line.startsWith("Exec=")) {
            const QByteArray command = line.mid(5);
            const qsizetype blank = command.indexOf(' ');
            const QString program = QString::fromUtf8(blank < 0 ? command : command.left(blank));
            if (!program.isEmpty() && !program.startsWith('"') && !QFileInfo(program).isAbsolute())
                line = "Exec=" + quotedCommand(QDir::cleanPath(QDir(programs).filePath(program))).toUtf8() +
                       (blank < 0 ? QByteArray() : command.mid(blank));
        } else if (line.startsWith("Icon=")) {
            // As a user reads it in the entry: "share/icons/...", not "share/quillmark/../icons/...".
            const QString icon =
                QDir::cleanPath(QDir(icons).filePath(QString::fromUtf8(line.mid(5)) + ".svg"));
            if (!QFileInfo(line.mid(5)).isAbsolute() && QFileInfo::exists(icon))
                line = "Icon=" + escaped(icon);
        }
    }
    return lines.join('\n');
}

bool DesktopEntries::install(FileToolbox& files, const std::filesystem::path& suite)
{
    const QDir root(QString::fromStdString(suite.string()));
    const QString programs = root.filePath(QStringLiteral("bin"));
    const QString icons = root.filePath(QStringLiteral("share/icons/hicolor/scalable/apps"));
    const QString target = Platform::Folders::applicationData() + QStringLiteral("/applications");
    const CTemporaryFolder folder;
    bool installed = !folder.path().empty() && files.makeDir(target.toStdString()) == 0;
    for (const char* name : kEntries) {
        QFile shipped(root.filePath(QStringLiteral("share/applications/") + name));
        if (!installed || !shipped.open(QIODevice::ReadOnly))
            continue;
        // A copy that can be made again: not waited for.
        QFile entry((folder / name).qstring());
        const QByteArray text = namingPaths(shipped.readAll(), programs, icons);
        installed = entry.open(QIODevice::WriteOnly) && entry.write(text) == text.size() && entry.flush() &&
                    files.copyPath(entry.fileName().toStdString(), (target + '/' + name).toStdString()) == 0;
    }
    return installed &&
           installTypes(files, root.filePath(QStringLiteral("share/mime/packages/quillmark.xml")));
}

// The kinds of file that the entries open, which the desktop tells by their names once its database of
// them has taken them in.
bool DesktopEntries::installTypes(FileToolbox& files, const QString& package)
{
    if (!QFileInfo::exists(package))
        return true;
    const QString database = Platform::Folders::applicationData() + QStringLiteral("/mime");
    const QString packages = database + QStringLiteral("/packages");
    if (files.makeDir(packages.toStdString()) != 0 ||
        files.copyPath(package.toStdString(), (packages + QStringLiteral("/quillmark.xml")).toStdString()) !=
            0)
        return false;
    if (const QString update = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        !update.isEmpty())
        files.launchApp(update, {database});
    return true;
}

} // namespace Customizer
