#pragma once

#include <QString>

#include <filesystem>
#include <functional>

namespace Customizer {

// The install log, which every step of the installer and the customizer appends a line to: the date in UTC,
// a blank, the text. The file, which only the user can read, is opened for each line and never truncated.
class InstallLog {
public:
    static std::filesystem::path file();

    static void message(const QString& text);
    static void result(const QString& text, bool succeeded); // "TEXT:Succeeded" or "TEXT:Failed"
    // "State: ITEM Mode: mode_check", and the item is shown in the window's processing line.
    static void install(const QString& item, int mode);
    static void itemResult(int result, const QString& text); // "TEXT Result= Yes" and so on
    // The lines of a stream of output, the last also when it has no line end.
    static void lines(const QByteArray& output);

    // While it lives, `install` also calls this, to show what is being processed.
    class ScopedProcessingLine {
    public:
        explicit ScopedProcessingLine(std::function<void(const QString&)> show);
        ~ScopedProcessingLine();
        ScopedProcessingLine(const ScopedProcessingLine&) = delete;
        ScopedProcessingLine& operator=(const ScopedProcessingLine&) = delete;

    private:
        std::function<void(const QString&)> m_previous;
    };
};

} // namespace Customizer
