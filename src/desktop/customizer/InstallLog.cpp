#include "desktop/customizer/InstallLog.h"

#include "foundation/strings/LocalString.h"
#include "platform/Folders.h"

#include <QDateTime>
#include <QFile>

namespace Customizer {

namespace {

std::function<void(const QString&)>& processingLine()
{
    static std::function<void(const QString&)> show;
    return show;
}

QString modeName(int mode)
{
    switch (mode) {
    case 1: return QStringLiteral("mode_check");
    case 2: return QStringLiteral("mode_copy");
    case 3: return QStringLiteral("mode_remove");
    default: return QStringLiteral("mode_invalid");
    }
}

QString resultName(int result)
{
    switch (result) {
    case 1: return QStringLiteral("Yes");
    case 0: return QStringLiteral("No");
    case -1: return QStringLiteral("Disable");
    default: return QStringLiteral("Invalid");
    }
}

} // namespace

std::filesystem::path InstallLog::file()
{
    return std::filesystem::path(Platform::Folders::logs(QStringLiteral("Customizer")).toStdString()) /
           "Quillmark R7 Stub Install.log";
}

void InstallLog::message(const QString& text)
{
    QFile log(QString::fromStdString(file().string()));
    if (!Platform::Folders::openLog(log, QIODevice::Append | QIODevice::WriteOnly))
        return; // A line that can't be written is dropped.
    const QString date = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    log.write(QStringLiteral("%1 +0000 %2\n").arg(date, text).toUtf8());
}

void InstallLog::result(const QString& text, bool succeeded)
{
    message(text + ':' + (succeeded ? QStringLiteral("Succeeded") : QStringLiteral("Failed")));
}

void InstallLog::install(const QString& item, int mode)
{
    message(QStringLiteral("State: %1 Mode: %2").arg(item, modeName(mode)));
    if (processingLine())
        processingLine()(qLocalString("Processing: %@", item));
}

void InstallLog::itemResult(int result, const QString& text)
{
    message(QStringLiteral("%1 Result= %2").arg(text, resultName(result)));
}

void InstallLog::lines(const QByteArray& output)
{
    for (const QByteArray& line : output.split('\n'))
        if (!line.isEmpty())
            message(QString::fromUtf8(line));
}

InstallLog::ScopedProcessingLine::ScopedProcessingLine(std::function<void(const QString&)> show)
    : m_previous(std::exchange(processingLine(), std::move(show)))
{
}

InstallLog::ScopedProcessingLine::~ScopedProcessingLine()
{
    processingLine() = std::move(m_previous);
}

} // namespace Customizer
