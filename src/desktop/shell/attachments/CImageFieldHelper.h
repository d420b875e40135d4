#pragma once

#include "foundation/files/CPath.h"
#include "foundation/text/CStyledString.h"
#include "services/IImageCollection.h"

namespace OVServices {
class IDatabase;
}

// Changes the key in one record's Figure field, and keeps the library's pictures in step with it. It stores
// no record: store that, then call CommitChanges. Pictures added since the last commit are given up by
// RevertChanges and by the destructor.
class CImageFieldHelper {
public:
    // `savedKey` is the field as the library holds it.
    CImageFieldHelper(OVServices::IDatabase& database, const CStyledString& savedKey);
    ~CImageFieldHelper() { RevertChanges(); }
    CImageFieldHelper(const CImageFieldHelper&) = delete;
    CImageFieldHelper& operator=(const CImageFieldHelper&) = delete;

    // Gives up the pictures that the field, as now stored, no longer has.
    void CommitChanges(const CStyledString& savedKey);
    void RevertChanges();
    void SetRevertFrame(const CStyledString& savedKey);

    // Has the library keep a copy of the picture, and puts its key into the field. False for what is no
    // picture, and when copying fails, which is reported.
    bool InsertImage(CStyledString& fieldText, const CPath& file);

    // Empty when the key names nothing. The file need not exist.
    CPath KeyToPath(const CStyledString& key) const;
    // Does nothing when the file is missing.
    void LaunchImage(const CStyledString& key) const;

private:
    CBasePtr<Quillmark::IImageCollection> m_collection;
    std::string m_revertKey;
    std::vector<std::string> m_addedKeys;
};
