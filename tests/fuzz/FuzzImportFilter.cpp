/*
 * Runs arbitrary bytes through one of six import filters under one of three translations, both
 * chosen by the first byte. The record XML that comes out must read back, unless it is empty or
 * the filter threw a TranslationError.
 */
#include "engine/import/files/FilterFile.h"
#include "engine/import/filter/FilterInterpreter.h"
#include "engine/import/filter/TextDecoder.h"
#include "fuzz/FuzzTargets.h"

#include <array>

namespace Fuzz {

namespace {

constexpr std::array kFilters = {"RIS",   "Quillmark Tagged Text", "MARC 21", "PubMed (NLM)",
                                 "Refer", "Citation Index"};
constexpr std::array<std::string_view, 3> kTranslations = {"", Engine::TextDecoder::kUtf8,
                                                           Engine::TextDecoder::kMarc8};

const Engine::FilterFile& filter(std::size_t index)
{
    // Loaded at the first call and kept, so that later inputs don't read the filter files again.
    static const auto filters = [] {
        std::vector<CBasePtr<Engine::FilterFile>> loaded;
        for (const char* name : kFilters)
            loaded.push_back(
                Engine::FilterFile::Load(std::string(QUILLMARK_FUZZ_FILTERS "/") + name + ".qmf"));
        return loaded;
    }();
    return *filters[index];
}

} // namespace

void ImportFilter(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const auto choice = static_cast<unsigned char>(bytes.front());
    // The remainder picks the filter and the quotient the translation: 8 gives filter 2, MARC 21,
    // and translation 1, UTF-8. The values 0 to 17 cover all the pairs.
    const Engine::FilterInterpreter interpreter(
        filter(choice % kFilters.size()), kTranslations[choice / kFilters.size() % kTranslations.size()]);
    std::string xml;
    try {
        xml = interpreter.toRecordXml(bytes.substr(1));
    } catch (const Engine::TranslationError&) {
        return;
    }
    Check(xml.empty() || ReadsBack(xml), "the records read can't be exported");
}

} // namespace Fuzz
