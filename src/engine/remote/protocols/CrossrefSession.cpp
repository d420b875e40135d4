/*
 * Fetches one work by its DOI and flattens the JSON reply into lines of text. The DOI is cut out
 * of what was typed, the search requests the work and keeps its record, and present hands that
 * record out without another request. A search must therefore have succeeded before records are
 * asked for.
 */
#include "engine/remote/protocols/CrossrefSession.h"

#include "engine/remote/RemoteError.h"
#include "foundation/strings/LocalString.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace Engine {

namespace {

// Titles and abstracts hold the publisher's markup.
QString plainText(QString text)
{
    // The heading goes first, with its word: the general tag pattern would leave "Abstract" in the
    // text. Block ends become spaces, or the last word of a paragraph would join the first of the
    // next.
    static const QRegularExpression heading("<jats:title>Abstract</jats:title>",
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blockEnd("</jats:(p|title|sec)>");
    static const QRegularExpression tag("</?[a-zA-Z][^<>]*>");
    text.remove(heading).replace(blockEnd, " ").remove(tag);
    // Entities are decoded after the tags are removed, so an escaped "<" is not taken for markup.
    // The ampersand comes last: "&amp;lt;" becomes "&lt;" and not "<". Folding white space also
    // keeps a value on one line.
    return text.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&").simplified();
}

// Of a name or a date; empty for any other object.
QString textOf(const QJsonObject& object)
{
    if (object.contains("family")) {
        QStringList parts{object["family"].toString(), object["given"].toString(),
                          object["suffix"].toString()};
        parts.removeAll(QString());
        return parts.join(", ");
    }
    // A name in one piece ends in a comma, so nothing follows it as a given name.
    if (object.contains("name"))
        return object["name"].toString() + ',';
    // [[2020, 3, 1]] gives "2020-3-1", without padding. A null part becomes an empty string and is
    // removed.
    QStringList parts = object["date-parts"][0].toVariant().toStringList();
    parts.removeAll(QString());
    return parts.join('-');
}

void appendLines(QString& lines, const QString& name, const QJsonValue& value)
{
    // Each item gets a line of its own under the same name, so several authors give several
    // "author" lines.
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            appendLines(lines, name, item);
        return;
    }
    const QString text =
        plainText(value.isObject() ? textOf(value.toObject()) : value.toVariant().toString());
    if (!text.isEmpty())
        lines += name + ": " + text + '\n';
}

std::string flattened(QJsonObject work)
{
    const auto firstOf = [&](const char* name) { return work.value(name)[0].toString(); };
    // Both are read before "title" is overwritten below, since firstOf looks into the work as it
    // is at that moment. "A" and "B" give "A: B".
    const QString title = firstOf("title"), subtitle = firstOf("subtitle");
    work["title"] = subtitle.isEmpty() ? title : title + ": " + subtitle;
    work["id"] = work.value("DOI");
    // A chapter lists its series before its book. Of the numbers for print and for the web, one is enough.
    if (const QJsonArray containers = work.value("container-title").toArray(); !containers.isEmpty())
        work["container-title"] = containers.last();
    // A name that is missing becomes an empty string here, for which appendLines writes no line.
    for (const char* name : {"ISSN", "ISBN", "short-container-title"})
        work[name] = firstOf(name);

    QString lines;
    for (auto member = work.constBegin(); member != work.constEnd(); ++member)
        appendLines(lines, member.key(), member.value());
    return lines.toStdString();
}

} // namespace

std::string CrossrefSession::write(const RemoteQuery& query) const
{
    if (query.terms.size() != 1)
        throw RemoteError(Status::RemoteSearch, wLocalString("IDS_REMOTE_ONE_DOI"));
    // It may have been typed with a label or as the address of a resolver.
    const std::string& typed = query.terms.front().value;
    // "doi:10.1000/5" gives "10.1000/5". Without "10." the position is cut to the length of the
    // text and the result is empty, which search answers with no hits and no request.
    return typed.substr(std::min(typed.find("10."), typed.size()));
}

Session::Hits CrossrefSession::search(const std::string& query)
{
    const auto reply = query.empty() ? std::nullopt : find(query, {});
    if (!reply)
        return {};
    m_record = RecordOf(*reply);
    return {1, 1};
}

std::string CrossrefSession::RecordOf(const std::string& reply)
{
    // A reply that is no JSON gives an empty object here, so it fails the same test as a reply
    // without a work.
    const QJsonObject work = QJsonDocument::fromJson(QByteArray::fromStdString(reply))["message"].toObject();
    if (!work.contains("DOI"))
        FailAsBadReply();
    return flattened(work);
}

Session::Records CrossrefSession::present(int, int)
{
    // The range is ignored, as a search offers one record at most.
    return {m_record};
}

} // namespace Engine
