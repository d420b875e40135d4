/*
 * Tries the encoded file name of the header, then the plain one, then the address, and passes
 * whichever it finds through the same cleaning.
 */
#include "foundation/net/SuggestedFileName.h"

#include <QNetworkReply>
#include <QRegularExpression>

namespace QMURL {

QString PlainFileName(QString name)
{
    static const QRegularExpression unwanted(R"(^.*[/\\]|[\x00-\x1F\x7F])",
                                             QRegularExpression::DotMatchesEverythingOption);
    // Runs after the path is cut, since that can bare new dots: "../docs/.note.txt" becomes
    // ".note.txt", then "note.txt".
    static const QRegularExpression leadingDots(R"(^[.\s]+)");
    return name.remove(unwanted).remove(leadingDots).trimmed();
}

QString SuggestedFileName(const QNetworkReply& reply)
{
    static const QRegularExpression encoded(R"(filename\*\s*=\s*UTF-8'[^']*'([^;]+))",
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plain(R"~(filename\s*=\s*(?|"([^"]*)"|([^;]+)))~",
                                          QRegularExpression::CaseInsensitiveOption);
    const QString disposition = QString::fromUtf8(reply.rawHeader("Content-Disposition"));
    // Decoding comes before cleaning, so an escaped slash counts as one: "a%2Fb.txt" ends as
    // "b.txt".
    if (const auto match = encoded.match(disposition); match.hasMatch())
        return PlainFileName(QUrl::fromPercentEncoding(match.captured(1).toUtf8()));
    if (const auto match = plain.match(disposition); match.hasMatch())
        return PlainFileName(match.captured(1));
    return PlainFileName(reply.url().fileName());
}

} // namespace QMURL
