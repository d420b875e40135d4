/*
 * Writes arbitrary bytes to a file and detects its format, with the first byte choosing one of
 * three translations. A TranslationError is an accepted answer.
 */
#include "engine/import/Translation.h"
#include "engine/import/filter/TextDecoder.h"
#include "engine/import/formats/FormatDetection.h"
#include "foundation/files/CFileUtils.h"
#include "fuzz/FuzzTargets.h"

#include <QDir>

#include <array>
#include <unistd.h>

namespace Fuzz {

void FormatDetection(std::string_view bytes)
{
    // The process number keeps fuzzers that run side by side from overwriting each other's file.
    static const CPath file = QDir::temp().filePath(QString("fuzz-%1.txt").arg(getpid())).toStdString();
    constexpr std::array<std::string_view, 3> kTranslations = {"", Engine::TextDecoder::kUtf8,
                                                               Engine::TextDecoder::kMarc8};
    if (bytes.empty())
        return;
    Check(CFileUtils::write(file, std::string(bytes.substr(1))), "the file can't be written");
    try {
        const auto format =
            Engine::DetectFormat(file, kTranslations[static_cast<unsigned char>(bytes.front()) % 3]);
        using enum Quillmark::ImportOption;
        if (!format)
            return;
        const bool isBuiltIn =
            format->option == Library || format->option == Xml || format->option == TabDelimited;
        // Exactly one of the two must hold: a built-in format comes without a filter, and any
        // other comes with one.
        Check(isBuiltIn != bool(format->filter), "a format came without the filter that reads it");
    } catch (const Engine::TranslationError&) {
    }
}

} // namespace Fuzz
