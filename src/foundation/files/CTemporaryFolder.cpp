#include "foundation/files/CTemporaryFolder.h"

#include "foundation/files/CFileReplacement.h"
#include "platform/Folders.h"

namespace Orvane::CP {
namespace {

// Named for its owner, as staging items are, so that the next one made clears what a stopped program left:
// a copy of a library on its way into an archive, an unpacked suite, runs of terms.
QString madeInPrivateFolder()
{
    const QString folder = Platform::Folders::temporary();
    RemoveAbandoned(CPath(folder).native(), kStagingPrefix);
    return QString("%1/%2%3-XXXXXX")
        .arg(folder)
        .arg(QLatin1StringView(kStagingPrefix))
        .arg(QString::fromStdString(StagingOwner()));
}

} // namespace

CTemporaryFolder::CTemporaryFolder() : m_folder(madeInPrivateFolder()) {}

} // namespace Orvane::CP
