/*
 * Checks the property list reader and writer against values written out by hand and against Qt
 * itself. Qt's XML writer gives the bytes that PropertyList::Write must match, and Qt's base64
 * decoder gives the values that Read must find. Text that isn't well formed must give an invalid
 * value from Read and an empty map from ReadKeys, even where the damage lies under a key that
 * wasn't asked for. Values that are read back are mostly compared by type as well as by content.
 */
#include "platform/settings/PropertyList.h"

#include <QDateTime>
#include <QXmlStreamWriter>
#include <gmock/gmock.h>

#include <algorithm>
#include <limits>
#include <random>

using namespace Platform;

namespace {

// Wraps one value in the declaration and the root element. The tests of malformed text append to
// the result to place something after the end of the list.
QByteArray listOf(const QByteArray& value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + value + "</plist>\n";
}

// Qt's XML writer, formatting itself, which the lists that are stored were written with: the writer's bytes
// are these, which the index's record files are compared with.
void writeWithQt(QXmlStreamWriter& xml, const QVariant& value)
{
    // Writes a string or a key as it is when XML can carry it, and otherwise as the base64 of its
    // UTF-8. A carriage return counts as not plain, because an XML reader turns a bare one into a
    // line feed: "one\rtwo" would come back as "one\ntwo".
    const auto text = [&xml](const char* element, const QString& text) {
        const bool plain =
            text.isValidUtf16() && std::ranges::none_of(text, [](QChar unit) {
                return (unit < u' ' && unit != u'\t' && unit != u'\n') || unit.unicode() >= 0xFFFE;
            });
        xml.writeStartElement(element);
        // The attribute has to come before the characters, since the writer closes the start tag
        // at the first of them.
        if (!plain)
            xml.writeAttribute("encoding", "base64");
        xml.writeCharacters(plain ? text : QString(text.toUtf8().toBase64()));
        xml.writeEndElement();
    };
    // A type without a case here writes nothing at all, so the value must have been normalised
    // before it comes in.
    switch (value.typeId()) {
    case QMetaType::Bool: return xml.writeEmptyElement(value.toString());
    case QMetaType::LongLong: return xml.writeTextElement("integer", value.toString());
    case QMetaType::Double: return xml.writeTextElement("real", value.toString());
    case QMetaType::QString: return text("string", value.toString());
    case QMetaType::QByteArray: return xml.writeTextElement("data", value.toByteArray().toBase64());
    case QMetaType::QDateTime:
        // Always in UTC and with milliseconds: 1'700'000'000'123 becomes 2023-11-14T22:13:20.123Z.
        return xml.writeTextElement("date", value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    case QMetaType::QVariantList:
        xml.writeStartElement("array");
        for (const QVariant& item : value.toList())
            writeWithQt(xml, item);
        return xml.writeEndElement();
    case QMetaType::QVariantMap:
        xml.writeStartElement("dict");
        for (const auto& [key, item] : value.toMap().asKeyValueRange()) {
            // The key goes out before its value is looked at. An entry without a form would leave
            // a key with no value, which the reader refuses; normalising takes such entries out
            // first.
            text("key", key);
            writeWithQt(xml, item);
        }
        return xml.writeEndElement();
    }
}

QByteArray writtenWithQt(const QVariant& value)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("plist");
    xml.writeAttribute("version", "1.0");
    writeWithQt(xml, PropertyList::Normalised(value));
    // Also closes the plist element, which is still open here.
    xml.writeEndDocument();
    return bytes;
}

} // namespace

// Another writer's XML, or one edited by hand, reads as XML says: what differs in its form is the same value.
TEST(PropertyList, ReadsWhatXmlAllows)
{
    // Some of these pairs look alike but differ. A carriage return in the text itself becomes a
    // line feed, while one written as &#13; stays. An undeclared entity is dropped where the
    // document names an outside DTD, which might declare it, so "a&declared;b" gives "ab"; with no
    // DTD, as for &nbsp; in the next test, it is an error. Comments and processing instructions
    // inside a string split its text without ending it.
    const struct {
        QByteArray xml;
        QVariant value;
    } cases[] = {
        {listOf("<string>a &lt;b&gt; &amp; &quot;c&quot; &apos;d&apos;</string>"), "a <b> & \"c\" 'd'"},
        {listOf("<string>&#233;&#xe9;&#x1F600;&#13;</string>"), QString("éé😀\r")},
        {listOf("<string>one\r\ntwo\rthree\n</string>"), "one\ntwo\nthree\n"},
        {listOf("<string><![CDATA[<not markup> &amp;]]> and <!-- a note -->more<?pi ?></string>"),
         "<not markup> &amp; and more"},
        {listOf("<string/>"), ""},
        {listOf("<string encoding='base64'>b25lDXR3bw==</string >"), "one\rtwo"},
        {listOf("<dict><key encoding=\"base64\">a2V5</key><string/></dict>"), QVariantMap{{"key", ""}}},
        {"\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone='yes'?>\n<!-- written by hand -->\n"
         "<!DOCTYPE plist PUBLIC \"-//Vendor//DTD PLIST 1.0//EN\" \"http://x.invalid/a>b.dtd\">\n"
         "<plist version=\"1.0\"><true/><extra><more/></extra></plist><!-- after --><?end?>",
         true},
        {"<!DOCTYPE plist SYSTEM \"x.dtd\"><plist><string>a&declared;b</string></plist>", "ab"},
        {listOf(
             "<dict>\n  <key>n</key> <integer> 42 </integer>\n  <key>r</key><real>-2.5</real>"
             "<key>b</key><false></false><key>d</key><data>AP8=</data>"
             "<key>t</key><date>2023-11-14T22:13:20.123Z</date><key>l</key><array><string>x</string><array/>"
             "</array><key>e</key><dict/></dict>"),
         QVariantMap{{"n", 42LL},
                     {"r", -2.5},
                     {"b", false},
                     {"d", QByteArray("\0\xFF", 2)},
                     {"t", QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC)},
                     {"l", QVariantList{"x", QVariantList()}},
                     {"e", QVariantMap()}}},
    };
    for (const auto& [xml, value] : cases) {
        const QVariant read = PropertyList::Read(xml);
        EXPECT_EQ(read, value) << xml.toStdString();
        EXPECT_EQ(read.typeId(), value.typeId()) << xml.toStdString();
    }
}

TEST(PropertyList, MalformedTextReadsAsNothing)
{
    // Besides broken markup, the list holds text that is sound XML but no property list: an
    // unknown element, a dictionary key with no value, a string where a key belongs, a root with
    // nothing in it. A thousand arrays, each properly closed, are refused for their depth, and the
    // unclosed elements at the end show that skipped content must not exhaust the stack either.
    const QByteArray cases[] = {
        "",
        "<string>a</string>",
        listOf(""),
        listOf("<string>a</strong>"),
        listOf("<string>a"),
        listOf("<string>a &nbsp; b</string>"),
        listOf("<string>&#0;</string>"),
        listOf("<string>&#xD800;</string>"),
        listOf("<string>&amp</string>"),
        listOf("<string><b/></string>"),
        listOf("<text>a</text>"),
        listOf("<dict><key>a</key></dict>"),
        listOf("<dict><string>a</string><string>b</string></dict>"),
        listOf("<array><string>a</string>") + "</array>",
        listOf("<string>a</string><extra>") + "</plist>",
        listOf("<true/>") + "<plist/>",
        listOf("<true/>") + "trailing",
        listOf("<string a=b>x</string>"),
        listOf("<string>a<!-- unended</string>"),
        listOf("<string>a\x01b</string>"),
        listOf("<string a=\"<\">x</string>"),
        "<?xml encoding=\"UTF-8\"?><plist><true/></plist>",
        "<!DOCTYPE plist PUBLIC \"only one\"><plist><true/></plist>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>\xE9</string></plist>",
        "<plist>" + QByteArray("<array>").repeated(1000) + QByteArray("</array>").repeated(1000) + "</plist>",
        "<plist><true/>" + QByteArray("<a>").repeated(100000),
    };
    for (const QByteArray& xml : cases)
        EXPECT_FALSE(PropertyList::Read(xml).isValid()) << xml.left(120).toStdString();
}

// The values of the other keys are only read as far as it takes to know that the whole is well formed.
TEST(PropertyList, ReadsTheValuesOfTheKeysAsked)
{
    const QByteArray xml = listOf("<dict><key>Kept</key><array><string>a</string></array>"
                                  "<key>Other</key><dict><key>deep</key><string>&lt;</string></dict>"
                                  "<key>Last</key><string>z</string></dict>");
    const QVariantMap read = PropertyList::ReadKeys(xml, {"Kept", "Last"});
    // A key that wasn't asked for is still listed, with an invalid value, so a caller can tell
    // that it is there. A key that was asked for but is absent isn't added, as the empty
    // dictionary below shows.
    EXPECT_EQ(read.keys(), QStringList({"Kept", "Last", "Other"}));
    EXPECT_EQ(read["Kept"], QVariantList{"a"});
    EXPECT_EQ(read["Last"], "z");
    EXPECT_FALSE(read["Other"].isValid());
    EXPECT_TRUE(PropertyList::ReadKeys(listOf("<dict/>"), {"Kept"}).isEmpty());
    EXPECT_TRUE(PropertyList::ReadKeys(listOf("<array/>"), {"Kept"}).isEmpty());
    // The fault lies under Other, yet Kept is lost too: a list is taken whole or not at all.
    for (const QByteArray& skipped : {QByteArray("<string>&bad;</string>"), QByteArray("<strung/>")}) {
        EXPECT_TRUE(
            PropertyList::ReadKeys(
                listOf("<dict><key>Kept</key><true/><key>Other</key>" + skipped + "</dict>"), {"Kept"})
                .isEmpty())
            << skipped.toStdString();
    }
}

// What our own writer writes, of every kind of value, is what Qt's writer gave, and reads back as it was.
TEST(PropertyList, ReadsBackWhatItWrites)
{
    // The fifth text, awkward[4], is asked for as a key further down, so the order counts. It
    // holds carriage returns, which makes it a key stored in base64.
    const QString awkward[] = {
        "",
        " ",
        "  both ends  ",
        "a <b> & \"c\" 'd' ]]> &amp; <!-- x --> <?pi?>",
        "one\ntwo\r\nthree\rfour\tfive",
        QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80 \xED\x95\x9C \xC3\xBE \xC3\x9F"),
        QString::fromUtf8("nul\0inside", 10),
        QString("bell\x07"),
        QString(QChar(0xFFFE)) + QChar(0xFFFF) + "end",
        "\xC2\x85 next line \xE2\x80\xA8 line separator",
    };
    // Each text is tried both as a value and as a key, since both can need the encoded form.
    QVariantList strings;
    QVariantMap keyed;
    for (const QString& text : awkward) {
        strings.append(text);
        keyed.insert(text, text);
    }
    // The numbers include both ends of the 64-bit range, the smallest double above zero and
    // infinity. The second date lies one day before 1970, so its milliseconds are negative.
    const QVariant cases[] = {
        true,
        false,
        0LL,
        -1LL,
        std::numeric_limits<qlonglong>::max(),
        std::numeric_limits<qlonglong>::min(),
        0.1,
        -0.5,
        1e300,
        5e-324,
        std::numeric_limits<double>::infinity(),
        QByteArray(),
        QByteArray("\0\xFF<&]]>", 7),
        QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC),
        QDateTime::fromMSecsSinceEpoch(-86'400'000, Qt::UTC),
        strings,
        keyed,
        QVariantList{QVariantList{}, QVariantMap{}, QVariantList{QVariantMap{{"a", QVariantList{1LL}}}}},
        QVariantMap{{"list", strings}, {"map", keyed}, {"n", 3LL}, {"t", true}, {"d", QByteArray("x")}},
    };
    for (const QVariant& value : cases) {
        const QByteArray written = PropertyList::Write(value);
        EXPECT_EQ(written, writtenWithQt(value));
        const QVariant read = PropertyList::Read(written);
        EXPECT_EQ(read, value) << written.toStdString();
        EXPECT_EQ(read.typeId(), value.typeId()) << written.toStdString();
        if (value.typeId() == QMetaType::QVariantMap) {
            // Of the maps above, keyed has the awkward key and the last one has "n", so each of
            // the two requests is met once. The other keys must be listed without a value.
            const QVariantMap some = PropertyList::ReadKeys(written, {"n", awkward[4]});
            EXPECT_EQ(some.keys(), value.toMap().keys());
            for (const QString& key : some.keys())
                EXPECT_EQ(some[key].isValid(), key == "n" || key == awkward[4]) << key.toStdString();
        }
    }
}

// A dictionary as large as a list of a million indexed files is written in parts side by side: the same
// bytes, whichever part holds the entries that have no form, as when none does, or all.
TEST(PropertyList, WritesALargeDictionaryAsItWritesASmallOne)
{
    QVariantMap files, formless;
    // The first condition that fits decides: 0 and 997 have no form, 5 and 35 are strings, 7 is a
    // map, and 1 is a date. That leaves 151 entries without a form, scattered among the others, so
    // that one may fall at the edge of a part.
    for (int file = 0; file < 150'000; ++file) {
        const QString key = QString("/records/Large.%1.qmr").arg(file);
        files.insert(key, file % 997 == 0 ? QVariant()
                          : file % 5 == 0 ? QVariant(QString("a <name> & %1").arg(file))
                          : file % 7 == 0
                              ? QVariant(QVariantMap{{"n", qlonglong(file)}})
                              : QVariant(QDateTime::fromMSecsSinceEpoch(file * 1'000'003LL, Qt::UTC)));
        formless.insert(key, QVariant());
    }
    // In the second map no entry has a form, so what is written is an empty dictionary, with
    // nothing left over from the parts.
    for (const QVariantMap& map : {files, formless}) {
        const QByteArray written = PropertyList::Write(map);
        EXPECT_EQ(written, writtenWithQt(map));
        // Compared with the normalised map, as the entries without a form were never written and
        // can't come back.
        EXPECT_EQ(PropertyList::Read(written), PropertyList::Normalised(map));
    }
}

// Bytes that are no UTF-8, or no character that XML can hold, fail the reading as a reference to one does.
TEST(PropertyList, TextThatIsNoCharacterReadsAsNothing)
{
    // In order: a byte that UTF-8 never uses, a sequence cut short, an overlong form, a surrogate,
    // a code point past U+10FFFF, the noncharacter U+FFFE, and NUL. The last is built by count,
    // because a literal would end before it.
    const QByteArray cases[] = {
        "\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xEF\xBF\xBE", QByteArray(1, '\0'),
    };
    for (const QByteArray& bytes : cases) {
        for (const QByteArray& xml : {listOf("<string>a" + bytes + "b</string>"),
                                      listOf("<string><![CDATA[a" + bytes + "b]]></string>"),
                                      listOf("<dict><key>k" + bytes + "</key><true/></dict>")}) {
            EXPECT_FALSE(PropertyList::Read(xml).isValid()) << xml.toHex().toStdString();
            // No key is asked for, so the reader skips every value and must still check the text.
            // The dictionary is the telling case, as a list without one gives an empty map anyway.
            EXPECT_TRUE(PropertyList::ReadKeys(xml, {}).isEmpty()) << xml.toHex().toStdString();
        }
    }
}

// Text in base64, in data or in an encoded string, reads as Qt decodes it, however it is laid out: padding
// anywhere, lines and spaces, characters of no alphabet, bytes beyond ASCII, every length.
TEST(PropertyList, ReadsBase64AsQtDecodesIt)
{
    const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const QByteArray others[] = {"=", " ", "\n", "\t",       "\r\n",        "-",
                                 "_", ".", "!",  "\xC3\xA9", "\xE2\x82\xAC"};
    // The seed is fixed, so a failing round fails again in the next run.
    std::mt19937 random(7);
    for (int round = 0; round < 4000; ++round) {
        QByteArray text;
        // Up to 79 pieces, of which about one in eight comes from outside the alphabet. A piece
        // may be two or three bytes long, so the text can be longer than this number.
        const int length = int(random() % 80);
        for (int i = 0; i < length; ++i)
            text += random() % 8 == 0 ? others[random() % std::size(others)]
                                      : QByteArray(1, alphabet[random() % alphabet.size()]);
        // Even rounds replace the random text with the encoding of 0 to 63 bytes, lengths that
        // need two, one or no padding characters.
        if (round % 2 == 0) // Most are well formed.
            text = QByteArray::fromRawData(alphabet.constData(), random() % 64).toBase64();
        const QByteArray decoded = QByteArray::fromBase64(text);
        EXPECT_EQ(PropertyList::Read(listOf("<data>" + text + "</data>")).toByteArray(), decoded)
            << text.toStdString();
        // The same bytes are read as UTF-8 here, so the expected text goes through Qt's conversion
        // as well, which also settles what becomes of bytes that aren't UTF-8.
        EXPECT_EQ(PropertyList::Read(listOf("<string encoding=\"base64\">" + text + "</string>")).toString(),
                  QString::fromUtf8(decoded))
            << text.toStdString();
    }
}
