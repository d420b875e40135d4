#include "platform/settings/PropertyList.h"

#include <QDateTime>
#include <gmock/gmock.h>

using namespace Platform;

namespace {

QByteArray listOf(const QByteArray& value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + value + "</plist>\n";
}

} // namespace

// Another writer's XML, or one edited by hand, reads as XML says: what differs in its form is the same value.
TEST(PropertyList, ReadsWhatXmlAllows)
{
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
    EXPECT_EQ(read.keys(), QStringList({"Kept", "Last", "Other"}));
    EXPECT_EQ(read["Kept"], QVariantList{"a"});
    EXPECT_EQ(read["Last"], "z");
    EXPECT_FALSE(read["Other"].isValid());
    EXPECT_TRUE(PropertyList::ReadKeys(listOf("<dict/>"), {"Kept"}).isEmpty());
    EXPECT_TRUE(PropertyList::ReadKeys(listOf("<array/>"), {"Kept"}).isEmpty());
    for (const QByteArray& skipped : {QByteArray("<string>&bad;</string>"), QByteArray("<strung/>")}) {
        EXPECT_TRUE(
            PropertyList::ReadKeys(
                listOf("<dict><key>Kept</key><true/><key>Other</key>" + skipped + "</dict>"), {"Kept"})
                .isEmpty())
            << skipped.toStdString();
    }
}
