#pragma once

#include <QByteArray>
#include <QSet>
#include <QVariant>

#include <string_view>

// XML property lists: a tree of bool, qlonglong, double, QString, QByteArray, QDateTime, QVariantList and
// QVariantMap, which comes back with the types that it was written with.
namespace Platform::PropertyList {

// The value in those types: any whole number as qlonglong, a QStringList as a QVariantList, and so on.
// Invalid for what has no such form; inside a list or map, that is left out.
QVariant Normalised(const QVariant& value);

QByteArray Write(const QVariant& value);
// Invalid when the text is malformed.
QVariant Read(const QByteArray& xml);
// Of a list that holds a dictionary, the values of those keys alone: the other keys are there with invalid
// values, which are read only as far as it takes to know that they are well formed. Empty when the text is
// malformed or holds no dictionary.
QVariantMap ReadKeys(const QByteArray& xml, const QSet<QString>& keys);

// Appends UTF-8 text as a list's string or key holds it: <, >, & and " as XML's entities, the rest as it
// stands. For writers that make a list's bytes themselves, which must be the bytes that Write gives.
template <typename Bytes>
void AppendEscaped(Bytes& out, std::string_view text)
{
    using Size = decltype(out.size());
    std::size_t from = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char* entity = nullptr;
        switch (text[at]) {
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '&': entity = "&amp;"; break;
        case '"': entity = "&quot;"; break;
        default: continue;
        }
        out.append(text.data() + from, Size(at - from));
        out += entity;
        from = at + 1;
    }
    out.append(text.data() + from, Size(text.size() - from));
}

} // namespace Platform::PropertyList
