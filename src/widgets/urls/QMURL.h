#pragma once

#include "foundation/files/CPath.h"

class QLabel;
class QRegularExpressionMatchIterator;
class QTextDocument;

// Turns text into an address and hands it to the desktop. foundation/net/URLDownload.h downloads one.
namespace QMURL {

// Opens the first address of the text, or tells the user that it can't be opened. The text may come from a
// record, so the user is asked first about anything but a web page, a mail address or a plain document.
void LaunchURL(std::wstring_view text);
// A web address whose query signs the user in: should it fail, the user is shown the address without it.
void LaunchSignedIn(const std::wstring& address);
// The same for a file.
void LaunchFile(const CPath& file);

// Completes "www.", "ftp." and "gopher." addresses and citation-index references.
std::wstring PrependSchemeToURL(std::wstring_view text);
bool HasScheme(std::wstring_view text);
// False for an address under the reserved domain "invalid", which no name server answers: one that stands
// for a page this build has no real address for. Whatever would open it is not offered.
bool HasRealHost(std::wstring_view address);

// The address of a citation-index reference's page; other text comes back as it is.
std::wstring CheckForCIXURL(std::wstring_view text);
// Makes a link of each citation-index reference. True when there was one.
bool KludgeCIXUrls(QTextDocument& document);
// The addresses and citation-index references in a text, without the punctuation or brackets around them.
QRegularExpressionMatchIterator FindLinks(const QString& text);
// Makes a link of each of those.
void autoURLDetect(QTextDocument& document);

// The program that opens PDF files, for the titles of commands. Asking the system takes a tenth of a
// second, so the application starts asking as it starts; the first caller waits only for what is left.
void LookUpDefaultPDFApplication();
std::wstring DefaultPDFApplicationName();

} // namespace QMURL
