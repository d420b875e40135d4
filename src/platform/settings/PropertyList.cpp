#include "platform/settings/PropertyList.h"

#include <QDateTime>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Platform::PropertyList {
namespace {

constexpr int kMaxDepth = 100;

// XML can't hold most control characters, and turns CR into LF.
bool survivesAsXml(const QString& text)
{
    return text.isValidUtf16() && std::ranges::none_of(text, [](QChar unit) {
               return (unit < u' ' && unit != u'\t' && unit != u'\n') || unit.unicode() >= 0xFFFE;
           });
}

void writeText(QXmlStreamWriter& xml, const char* element, const QString& text)
{
    const bool plain = survivesAsXml(text);
    xml.writeStartElement(element);
    if (!plain)
        xml.writeAttribute("encoding", "base64");
    xml.writeCharacters(plain ? text : QString(text.toUtf8().toBase64()));
    xml.writeEndElement();
}

QString readText(QXmlStreamReader& xml)
{
    const bool encoded = xml.attributes().hasAttribute("encoding");
    const QString text = xml.readElementText();
    if (!encoded)
        return text;
    const QByteArray utf8 = QByteArray::fromBase64(text.toLatin1());
    return QString::fromUtf8(utf8.constData(), utf8.size());
}

void writeValue(QXmlStreamWriter& xml, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return xml.writeEmptyElement(value.toString());
    case QMetaType::LongLong: return xml.writeTextElement("integer", value.toString());
    case QMetaType::Double: return xml.writeTextElement("real", value.toString());
    case QMetaType::QString: return writeText(xml, "string", value.toString());
    case QMetaType::QByteArray: return xml.writeTextElement("data", value.toByteArray().toBase64());
    case QMetaType::QDateTime:
        return xml.writeTextElement("date", value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    case QMetaType::QVariantList:
        xml.writeStartElement("array");
        for (const QVariant& item : value.toList())
            writeValue(xml, item);
        return xml.writeEndElement();
    case QMetaType::QVariantMap:
        xml.writeStartElement("dict");
        for (const auto& [key, item] : value.toMap().toStdMap()) {
            writeText(xml, "key", key);
            writeValue(xml, item);
        }
        return xml.writeEndElement();
    }
}

QVariant readScalar(QXmlStreamReader& xml)
{
    const QString element = xml.name().toString();
    const QString text = readText(xml);
    if (element == "string")
        return text;
    if (element == "true" || element == "false")
        return element == "true";
    if (element == "integer")
        return text.toLongLong();
    if (element == "real")
        return text.toDouble();
    if (element == "data")
        return QByteArray::fromBase64(text.toLatin1());
    if (element == "date")
        return QDateTime::fromString(text, Qt::ISODateWithMs);
    xml.raiseError();
    return {};
}

QVariant readValue(QXmlStreamReader& xml, int depth)
{
    if (depth > kMaxDepth) {
        xml.raiseError();
        return {};
    }
    if (xml.name() == u"array") {
        QVariantList list;
        while (xml.readNextStartElement())
            list.append(readValue(xml, depth + 1));
        return list;
    }
    if (xml.name() != u"dict")
        return readScalar(xml);
    QVariantMap map;
    while (xml.readNextStartElement()) {
        const bool isKey = xml.name() == u"key";
        const QString key = readText(xml);
        if (isKey && xml.readNextStartElement())
            map.insert(key, readValue(xml, depth + 1));
        else
            xml.raiseError();
    }
    return map;
}

} // namespace

QVariant Normalised(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime: return value;
    case QMetaType::Float:
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& item : value.toList()) {
            if (const QVariant normal = Normalised(item); normal.isValid())
                list.append(normal);
        }
        return list;
    }
    case QMetaType::QVariantHash:
    case QMetaType::QVariantMap: {
        QVariantMap map;
        for (const auto& [key, item] : value.toMap().toStdMap()) {
            if (const QVariant normal = Normalised(item); normal.isValid())
                map.insert(key, normal);
        }
        return map;
    }
    default: return value.canConvert<qlonglong>() ? QVariant(value.toLongLong()) : QVariant();
    }
}

QByteArray Write(const QVariant& value)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("plist");
    xml.writeAttribute("version", "1.0");
    writeValue(xml, Normalised(value));
    xml.writeEndDocument();
    return bytes;
}

QVariant Read(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != u"plist" || !xml.readNextStartElement())
        return {};
    const QVariant value = readValue(xml, 0);
    while (!xml.atEnd())
        xml.readNext();
    return xml.hasError() ? QVariant() : value;
}

} // namespace Platform::PropertyList
