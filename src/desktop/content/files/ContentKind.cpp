#include "desktop/content/files/ContentKind.h"

namespace {

using namespace Common::Preferences;

// clang-format off
const ContentKindTraits kTraits[] = {
    {ContentKind::Connection, strConnectionsFolder, "Connections", L"qmz",
     "ConnectionFolderInvalid", "ConnectionManagerTitle", "ConnectionPickerTitle", "ConnectionManagerStatusText",
     "ConnectionFindPopupTitle", "FilterConnectionColumnTitle",
     "&Open Connection Manager...", "IDS_CONTENTMGR_NEWCONNECTION", "IDS_CONTENTMGR_EDITCONNECTION",
     "IDS_CONTENTMGR_DELETECONNECTION", "&Close Connection Manager",
     "QMContentConnection", "https://www.quillmark.invalid/downloads/connections"},
    {ContentKind::Filter, strFiltersFolder, "Filters", L"qmf",
     "FilterFolderInvalid", "FilterManagerTitle", "FilterPickerTitle", "FilterManagerStatusText",
     "FilterFindPopupTitle", "FilterConnectionColumnTitle",
     "&Open Filter Manager...", "IDS_CONTENTMGR_NEWFILTER", "IDS_CONTENTMGR_EDITFILTER",
     "IDS_CONTENTMGR_DELETEFILTER", "&Close Filter Manager",
     "QMContentFilter", "https://www.quillmark.invalid/downloads/filters"},
    {ContentKind::Style, strStylesFolder, "Styles", L"qms",
     "StyleFolderInvalid", "StyleManagerTitle", "StylePickerTitle", "StyleManagerStatusText",
     "StyleFindPopupTitle", "Category",
     "&Open Style Manager...", "IDS_CONTENTMGR_NEWSTYLE", "IDS_CONTENTMGR_EDITSTYLE", "IDS_CONTENTMGR_DELETESTYLE", "&Close Style Manager",
     "QMContentStyle", "https://www.quillmark.invalid/downloads/styles"},
};
// clang-format on

} // namespace

const ContentKindTraits& TraitsOf(ContentKind kind)
{
    return *std::ranges::find(kTraits, kind, &ContentKindTraits::kind);
}
