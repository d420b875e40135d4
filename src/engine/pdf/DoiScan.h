#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Where a PDF's text and metadata give its DOIs.
namespace Engine::DoiScan {

// Each once, less the punctuation of the sentence around it, in the order found.
std::vector<std::string> DoisIn(const QString& text);
// The values of the XMP entries that name the document itself: XMP may also list what it cites.
QStringList IdentifiersInXmp(const QString& metadata);
// A page's text up to the heading of its bibliography.
QString BeforeBibliography(const QString& pageText);

} // namespace Engine::DoiScan
