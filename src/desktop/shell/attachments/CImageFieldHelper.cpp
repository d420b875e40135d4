/*
 * Tracks the picture keys that one edit has gone through, so that the pictures no longer needed
 * can be removed. InsertImage notes each new key in m_addedKeys, while m_revertKey holds the
 * stored one. CommitChanges moves the stored key on and then shares the clean-up in RevertChanges.
 */
#include "desktop/shell/attachments/CImageFieldHelper.h"

#include "foundation/failure/StatusError.h"
#include "foundation/image/COVImage.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "widgets/urls/QMURL.h"

using Common::ToUTF8;

namespace {

// As the figure's field will hold it: a photograph of more pixels than Qt reads whole, too.
bool isPicture(const CPath& file)
{
    return Orvane::COVImage().load(file);
}

} // namespace

CImageFieldHelper::CImageFieldHelper(OVServices::IDatabase& database, const CStyledString& savedKey)
{
    FailOnError(GetDatabaseExtension()->GetImageCollection(database, m_collection));
    SetRevertFrame(savedKey);
}

void CImageFieldHelper::CommitChanges(const CStyledString& savedKey)
{
    // The replaced key joins the list to remove, and the new one is passed along as the key to
    // keep. With A stored, B and then C inserted, and C saved, the list is B, C, A and the key to
    // keep is C, so A and B are given up.
    if (const std::string before = std::exchange(m_revertKey, ToUTF8(savedKey.text())); !before.empty())
        m_addedKeys.push_back(before);
    RevertChanges();
}

void CImageFieldHelper::RevertChanges()
{
    // A picture that can't be removed only takes up room.
    if (!m_addedKeys.empty())
        std::ignore = m_collection->RemoveFigures(std::exchange(m_addedKeys, {}), m_revertKey);
}

void CImageFieldHelper::SetRevertFrame(const CStyledString& savedKey)
{
    m_revertKey = ToUTF8(savedKey.text());
}

bool CImageFieldHelper::InsertImage(CStyledString& fieldText, const CPath& file)
{
    std::string key = ToUTF8(fieldText.text());
    // What is no picture is refused without a message, before the library is asked to copy it. The
    // field changes only after AddFigure has succeeded.
    if (!isPicture(file) || !ReportOnError(m_collection->AddFigure(file.utf8(), key)))
        return false;
    m_addedKeys.push_back(key);
    fieldText = Common::UTF8ToWide(key);
    return true;
}

CPath CImageFieldHelper::KeyToPath(const CStyledString& key) const
{
    std::string path;
    return !key.empty() && m_collection->GetFigurePath(ToUTF8(key.text()), path) == Status::Ok ? path : "";
}

void CImageFieldHelper::LaunchImage(const CStyledString& key) const
{
    if (const CPath file = KeyToPath(key); file.exists())
        QMURL::LaunchFile(file);
}
