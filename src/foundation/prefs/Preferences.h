#pragma once

#include "foundation/files/CPath.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/prefs/TypedPreferences.h"

// The settings that several features share. The keys are those of users' existing files, and the add-in
// reads some of them too.
namespace Common::Preferences {

// The user's own content folder of that name, under Documents/Quillmark. It need not exist.
CPath GetDefaultFolder(const CPath& name);
// The shipped one: "Styles", "Filters", "Connections" or "Product-Support".
CPath GetDefaultContentFilePath(const CPath& name);

// Whether it can open or close a temporary citation.
bool IsValidCitSymbol(std::wstring_view delimiter);
// Whether temporary citations can be told apart and taken apart with these symbols.
bool ValidateCitationSymbols(std::wstring_view open, std::wstring_view close, std::wstring_view notes,
                             std::wstring_view prefix, std::wstring_view recordNumber);

// Temporary citations. Check the symbols with ValidateCitationSymbols before saving them.
inline constinit CPrefString strOpenExpr{"tempCiteOpenExpr", L"{"};
inline constinit CPrefString strCloseExpr{"tempCiteCloseExpr", L"}"};
inline constinit CPrefString strNotesIndicator{"tempCiteNotesMarker", L"NOTE:"};
inline constinit CPrefString strPrefixMarker{"tempCitePrefixMarker", L"\\"};
inline constinit CPrefString strRecNumMarker{"tempCiteRecNumMarker", L"#"};
inline constinit CPrefBool bUseOtherField{"tempCiteUseField", false};
inline constinit CPrefString strOtherField{"tempCiteRecNumField", L"0"};

// Content files
inline constinit CPrefString strStylesFolder{"stylesFolder",
                                             [] { return GetDefaultFolder(L"Styles").wide(); }};
inline constinit CPrefString strFiltersFolder{"FiltersFolder",
                                              [] { return GetDefaultFolder(L"Filters").wide(); }};
inline constinit CPrefString strConnectionsFolder{"ConnectionsFolder",
                                                  [] { return GetDefaultFolder(L"Connections").wide(); }};
inline constinit CPrefString strLastFilter{"lastFilter"};
inline constinit CPrefString strLastConnection{"lastConnection"};

// Start-up
inline constinit CPrefInt iLastSelectedLibraryAction{"prefLibraryActionSelected", 0};
// Off where a site's administrator installs the updates.
inline constinit CPrefBool bUserCanApplyUpdates{"UserCanApplyUpdates", true};
// Whether each launch looks for updates by itself; the Help menu's check is there either way.
inline constinit CPrefBool bCheckForUpdate{"CheckForUpdate", true};
// The address of the update feed; empty for the feed on the site's update server.
inline constinit CPrefString strUpdateUrl{"UpdateUrl"};

// Find full text and links
inline constinit CPrefInt nFindFullTextMaxRecords{"FindFullTextMaxRecords", 250};
inline constinit CPrefString strOpenURLPath{"openURLPath"};
inline constinit CPrefString strDoiResolverHost{"DoiResolverHost", L"doi.org"};
inline constinit CPrefBool bFindFullTextInvokeAfterImport{"FindFullTextInvokeAfterImport", false};
inline constinit CPrefBool bFindFullTextUseCIXLinks{"FindFullTextUseCIXLinks", true};
inline constinit CPrefBool bFindFullTextUseDOI{"FindFullTextUseDOI", true};
inline constinit CPrefBool bFindFullTextUsePubMed{"FindFullTextUsePubMed", true};
inline constinit CPrefBool bFindFullTextUseOpenURL{"FindFullTextUseOpenURL", true};
inline constinit CPrefString strFindFullTextAuthenticateUrl{"FindFullTextAuthenticateUrl"};
inline constinit CPrefString strLinksGatewayBaseUrl{"onlineBaseURL",
                                                    L"https://gateway.quillmark.invalid/links/resolve"};

// Online search and import
inline constinit CPrefBool bUseLogFile{"onlineUseLogFile", true};
inline constinit CPrefString strOnlineLogFile{
    "onlineLogFile", [] { return (ApplicationSupportFolder() / "Connection.log").wide(); }};
// Attached files are copied into the library's folder.
inline constinit CPrefBool bPdfCreateRelativeLinks{"pdfCreateRelativeLinks", true};
inline constinit CPrefBool bAutoFindDuplicates{"prefAutoFindDuplicates", false};
inline constinit CPrefBool bRemoteClearBeforeRetrieving{"RemoteClearBeforeRetrieving", true};

// Term lists
inline constinit CPrefBool bSuggestTerms{"termsSuggestAsYouType", true};
inline constinit CPrefBool bUpdateTermsOnImport{"termsUpdateDuringImportRefs", true};
inline constinit CPrefBool bUpdateTermsOnEntry{"termsUpdateDuringDataEntry", true};

// PDF files
inline constinit CPrefInt nPdfAutoRenameOption{"PdfAutoRenameOption", 0};
inline constinit CPrefString strPdfAutoRenameCustomOption{"PdfAutoRenameCustomOption"};
inline constinit CPrefBool bPdfAutoImportEnabled{"PdfAutoImportEnabled", false};
inline constinit CPrefString strPdfAutoImportFolder{"PdfAutoImportFolder"};
inline constinit CPrefString strPdfManualRenameFields{"PdfManualRenameFields"};

// What the windows show
inline constinit CPrefInt nDisplayMode{"GroupDisplayMode", 0};
inline constinit CPrefBool bReadIfOpenInReferenceWindow{"ReadIfOpenInReferenceWindow", true};
inline constinit CPrefBool bReadIfOpenInLibWindowPanes{"ReadIfOpenInLibWindowPanes", false};
inline constinit CPrefBool bReadIfRatingIsChanged{"ReadIfRatingIsChanged", false};
inline constinit CPrefBool bBoldUnreadReferences{"boldUnreadReferences", true};
inline constinit CPrefBool bShowRatingInReferenceViews{"ShowRatingInReferenceViews", true};
inline constinit CPrefBool bShowEmptyFields{"showEmptyFields", true};
inline constinit CPrefBool bShowNameInRefWindow{"showNameInRefWindow", false};

// Until the getting-started guide has opened by itself, at the first launch.
inline constinit CPrefBool bShowGettingStartedR7{"ShowGettingStartedR7", true};

// Sync with the online account. Its password is in the keychain, under the user name.
inline constinit CPrefString strSyncUserName{"SyncUserName"};
inline constinit CPrefString strSyncLibraryPath{"SyncLibraryPath"};
inline constinit CPrefString strSyncLibraryID{"SyncLibraryID"};
// The service's code of the last failure, and its message; both empty after a sync that went well.
inline constinit CPrefString strSyncLastError{"SyncLastError"};
inline constinit CPrefString strSyncLastErrorMessage{"SyncLastErrorMessage"};
// The last failure of the library that syncs, when its data folder was made anew: its next sync takes the
// files from the server again.
inline constexpr std::wstring_view kDataFolderReplaced = L"Client.DataFolder.Replaced";
inline constinit CPrefInt nSyncFatalLimitCode{"SyncFatalLimitCode", 0};
inline constinit CPrefBool bSyncAutomatically{"SyncAutomatically", true};

} // namespace Common::Preferences

namespace Common::FormattingPrefs {

// Whether formatting asks the user to choose the reference of a temporary citation that matches none or
// several; without it, such a citation stays as typed.
inline constinit CPrefBool bSuggestAddin{"formattingSuggestIndicator", true};
inline constinit CPrefBool bOmitAuthorYear{"formattingOmitIndicator", true};
inline constinit CPrefBool bMergeDuplicates{"formattingMergeIndicator", true};

} // namespace Common::FormattingPrefs
