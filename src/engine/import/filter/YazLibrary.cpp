/*
 * Loads the YAZ module on demand: Load does the work anew on each call, and Loaded keeps its
 * result for later ones.
 */
#include "engine/import/filter/YazLibrary.h"

#include "engine/import/Translation.h"
#include "foundation/files/CDLL.h"
#include "foundation/strings/LocalString.h"
#include "platform/Folders.h"

#include <QString>

#include <mutex>

namespace Engine {

namespace {

// The module's one export.
using Entry = const YazLibrary*();
constexpr const char* kEntry = "QuillmarkYaz";

} // namespace

const YazLibrary& YazLibrary::Loaded()
{
    static std::mutex loading;
    static const YazLibrary* loaded = nullptr;
    const std::scoped_lock lock(loading);
    // Set only once Load returns, so a throw leaves it null for another try; the lock makes a
    // second thread wait for the first load.
    if (!loaded)
        loaded = &Load(CPath(Platform::Folders::modules()) / L"Yaz.bundle");
    return *loaded;
}

const YazLibrary& YazLibrary::Load(const CPath& path)
{
    CDLL module(path);
    std::string reason;
    const YazLibrary* loaded = nullptr;
    if (!module.load())
        reason = module.error();
    else if (Entry* entry = module.get_function<Entry>(kEntry); !entry || !(loaded = entry()))
        reason = path.utf8() + ": undefined symbol: " + kEntry;
    if (!loaded)
        throw TranslationError(
            wLocalString("IDS_IMPORT_YAZ_UNAVAILABLE", QString::fromLocal8Bit(reason).toStdWString()));
    return *loaded;
}

} // namespace Engine
