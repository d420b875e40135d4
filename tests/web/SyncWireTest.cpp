#include "web/SoapConnection.h"
#include "web/SoapException.h"
#include "web/sync/SyncOperations.h"

#include <stdsoap2.h>

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <gmock/gmock.h>

#include <functional>
#include <sstream>

#include <fcntl.h>

using namespace QMWebSync;
using testing::HasSubstr;

namespace {

// A context that reads from and writes to memory, as the sync calls set one up.
class Wire {
public:
    Wire() : m_context(soap_new1(SOAP_C_UTFSTRING))
    {
        Web::SoapConnection::LimitInput(m_context);
        soap_set_namespaces(m_context, xrpcNamespaces);
        m_context->encodingStyle = nullptr;
    }
    ~Wire()
    {
        soap_destroy(m_context);
        soap_end(m_context);
        soap_free(m_context);
    }

    soap* context() const { return m_context; }

    std::string write(request& message)
    {
        std::ostringstream out;
        m_context->os = &out;
        message.soap_serialize(m_context);
        soap_begin_send(m_context);
        message.soap_put(m_context, "request", nullptr);
        soap_end_send(m_context);
        m_context->os = nullptr;
        return out.str();
    }

    // Null when the document is refused.
    response* read(const std::string& document)
    {
        std::istringstream in(document);
        m_context->is = &in;
        auto* reply = soap_new_response(m_context);
        const int status = _read_response(m_context, *reply);
        m_context->is = nullptr;
        return status ? nullptr : reply;
    }

private:
    soap* m_context;
};

std::vector<std::string> ValueNames(const std::list<val>* values)
{
    std::vector<std::string> names;
    for (const val& each : values ? *values : std::list<val>())
        names.push_back(each.name);
    return names;
}

TEST(SyncWireTest, ARequestIsOneLineOfUnprefixedElementsAfterTheDeclaration)
{
    Wire wire;
    request message;
    message.src = "app.id=test";
    message.fn_ = soap_new_std__vectorTemplateOffn(wire.context());
    fn call;
    call.name = "ReferenceStore.expungeGroup";
    call.list_ = soap_new_list(wire.context());
    call.list_->val_ = soap_new_std__listTemplateOfval(wire.context());
    _add_value("guid", L"a&b<c\"d", *call.list_->val_);
    _add_value("", L"unnamed", *call.list_->val_);
    message.fn_->push_back(call);
    const std::string written = wire.write(message);

    EXPECT_THAT(written,
                testing::StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<request xmlns:xrpc=\""));
    // Well-formed, and so with its namespaces.
    QXmlStreamReader strict(QByteArray::fromStdString(written));
    std::vector<QString> elements;
    while (!strict.atEnd())
        if (strict.readNext() == QXmlStreamReader::StartElement)
            elements.push_back(strict.name().toString() + "|" + strict.namespaceUri().toString());
    EXPECT_FALSE(strict.hasError()) << strict.errorString().toStdString();
    EXPECT_EQ(elements, (std::vector<QString>{"request|", "fn|", "list|", "val|", "val|"}));
    EXPECT_THAT(written, HasSubstr("src=\"app.id=test\""));
    EXPECT_THAT(written, HasSubstr("<fn name=\"ReferenceStore.expungeGroup\"><list><val name=\"guid\">"
                                   "a&amp;b&lt;c\"d</val><val>unnamed</val></list></fn></request>"));
    // A name or source that is empty is left out, not written empty.
    EXPECT_THAT(written, testing::Not(HasSubstr("=\"\"")));
    request nothing;
    EXPECT_THAT(wire.write(nothing), testing::EndsWith("\"></request>"));
    EXPECT_THAT(wire.write(nothing), testing::Not(HasSubstr("src=")));
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1);
    EXPECT_THAT(written, testing::Not(HasSubstr("/>")));

    response* back =
        wire.read("<response><fn rc=\"OK\"><val name=\"v\">a&amp;b&lt;c&#xA;d</val></fn></response>");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fn_->front().val_->__item, L"a&b<c\nd");

    std::string id;
    EXPECT_TRUE(_get_appID(id));
    EXPECT_EQ(id, "app.id=Quillmark R7.1.2 \"\" [bld 7120]");
}

// Written in runs, a value's text is still byte for byte what the runtime writes of a wide text: for every
// character, beside others and alone, up to a null one.
TEST(SyncWireTest, AValuesTextIsWrittenAsTheRuntimeWritesWideText)
{
    Wire wire;
    soap* context = wire.context();
    const auto written = [&](const std::function<void()>& write) {
        std::ostringstream out;
        context->os = &out;
        soap_begin_send(context);
        write();
        soap_end_send(context);
        context->os = nullptr;
        return out.str();
    };
    std::vector<std::wstring> texts = {L"", std::wstring(L"a\0<b", 4), L"\x110000", L"\x7FFFFFFF"};
    for (std::uint32_t from = 1; from < 0x110000; from += 0x1000) {
        std::wstring text;
        for (std::uint32_t code = from; code < from + 0x1000; ++code)
            text += {static_cast<wchar_t>(code), code % 3 ? L'x' : static_cast<wchar_t>(code + 1)};
        texts.push_back(text);
    }
    for (const std::wstring& text : texts) {
        const std::string ours = written([&] { soap_out_xsd__string(context, "val", -1, &text, nullptr); });
        const std::string runtime = written([&] {
            if (text.empty()) {
                soap_element_empty(context, "val", -1, nullptr);
                return;
            }
            soap_element_begin_out(context, "val", -1, nullptr);
            soap_wstring_out(context, text.c_str(), 0);
            soap_element_end_out(context, "val");
        });
        const auto differ = std::ranges::mismatch(ours, runtime);
        ASSERT_EQ(ours, runtime) << "at " << (differ.in1 - ours.begin()) << ": "
                                 << std::string(differ.in1, std::min(differ.in1 + 40, ours.end())) << " / "
                                 << std::string(differ.in2, std::min(differ.in2 + 40, runtime.end()));
    }
}

TEST(SyncWireTest, AReplyIsReadByItsOwnRules)
{
    Wire wire;
    response* reply = wire.read(
        "<?xml version=\"1.0\"?><response src=\"s\"><error code=\"first\">one</error><error code=\"second\"/>"
        "<unknown><fn rc=\"no\"/></unknown><fn rc=\"OK\"><map><val name=\"a\">text</val>"
        "</map><map><val name=\"second map\"/></map><list name=\"l\"><val name=\"1\"/><map name=\"m\"/>"
        "<val name=\"2\"/></list></fn><p:fn xmlns:p=\"urn:other\" rc=\"OK\"/></response>");
    ASSERT_TRUE(reply);
    EXPECT_STREQ(reply->error_->code, "first");
    ASSERT_EQ(reply->fn_->size(), 1u); // The prefixed one is not ours.
    const fn& first = reply->fn_->front();
    EXPECT_EQ(ValueNames(first.map_->val_), (std::vector<std::string>{"a"}));
    EXPECT_EQ(first.map_->val_->front().__item, L"text");
    EXPECT_EQ(ValueNames(first.list_->val_), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(first.list_->map_->size(), 1u);
    // A value that holds markup keeps it, as text, with what follows it: nothing of it is lost. An include
    // that carries the attachment's XOP element keeps its name and reference.
    const response* mixed =
        wire.read("<response><fn rc=\"OK\"><map><include name=\"Stream\" href=\"cid:id0\"><xop:Include "
                  "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:id0\"/></include>"
                  "<val name=\"title\">Tides <i>and</i> currents</val></map></fn></response>");
    ASSERT_TRUE(mixed);
    const map& values = *mixed->fn_->front().map_;
    EXPECT_EQ(values.val_->front().__item, L"Tides <i>and</i> currents");
    EXPECT_EQ(values.include_->name, "Stream");
    EXPECT_STREQ(values.include_->href, "cid:id0");
    try {
        FailXRPCError(*reply);
        FAIL() << "an error in the reply raised nothing";
    } catch (const CSoapException& failure) {
        EXPECT_EQ(failure.GetErrorCode(), CSoapException::kFault);
        EXPECT_EQ(failure.GetFaultCode(), "first");
        EXPECT_EQ(failure.GetDescription(), "one");
    }
}

TEST(SyncWireTest, OnlyAResponseWithinTheLimitsIsRead)
{
    Wire wire;
    EXPECT_FALSE(wire.read("<request><fn rc=\"OK\"/></request>"));
    EXPECT_FALSE(wire.read("<response><fn rc=\"OK\">"));
    std::string deep = "<response><fn><map><list name=\"x\">";
    for (int level = 0; level < 200; ++level)
        deep += "<map><list name=\"x\">";
    EXPECT_FALSE(wire.read(deep + std::string(200 * 13, ' ') + "</response>"));

    // A document type may name files, which are never read into the reply.
    response* reply =
        wire.read("<?xml version=\"1.0\"?><!DOCTYPE response [<!ENTITY x SYSTEM "
                  "\"file:///etc/passwd\">]><response><error code=\"c\">&x;</error></response>");
    if (reply && reply->error_)
        EXPECT_THAT(reply->error_->__item, testing::Not(HasSubstr("root:")));
}

TEST(SyncWireTest, ARecordCarriesItsStateAlwaysAndItsFieldsWhenTheyChanged)
{
    Wire wire;
    RecordMap records{{"1", CSyncChunk{}},
                      {"2", CSyncChunk{.guid = "G",
                                       .hasBeenRead = "1",
                                       .deleted = "1",
                                       .biblioContentUpdated = "1",
                                       .groupGuids = {"A", "B"},
                                       .fields = {{4, L"One\rTwo\rThree"}, {3, L"bad\x01"}}}},
                      {"3", CSyncChunk{.biblioContentUpdated = "true"}}};
    std::vector<map> written;
    for (const char* key : {"1", "2", "3"}) {
        fn call;
        _add_reference_request(wire.context(), call, records, key);
        written.push_back(call.list_->map_->front());
    }
    const auto values = [](const map& reference) {
        std::map<std::string, std::wstring> found;
        for (const val& each : *reference.val_)
            found[each.name] = each.__item;
        return found;
    };
    EXPECT_EQ(values(written[0]),
              (std::map<std::string, std::wstring>{
                  {"readStatus", L"0"}, {"userRating", L"0"}, {"deleted", L"0"}, {"guid", L""}}));
    EXPECT_EQ(written[0].list_->size(), 1u); // groupGuids, empty, and no content.
    EXPECT_EQ(written[2].list_->size(), 1u);
    ASSERT_EQ(written[1].list_->size(), 2u);
    EXPECT_EQ(written[1].list_->at(0).val_->size(), 2u);
    const map& content = written[1].list_->at(1).map_->front();
    EXPECT_EQ(content.val_->size(), 44u);
    EXPECT_EQ(content.list_->size(), 7u);
    EXPECT_EQ(content.list_->at(0).name, "authors");
    EXPECT_EQ(content.list_->at(0).val_->size(), 3u);
    for (const val& each : *content.val_)
        if (each.name == "title")
            EXPECT_EQ(each.__item, L"bad ");
}

// A program that starts while a file goes up doesn't inherit it.
TEST(SyncWireTest, AnUploadsFileIsClosedInAProgramStartedMeanwhile)
{
    Wire wire;
    const QString path = QDir::tempPath() + "/held-upload.bin";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("bytes") == 5);
    file.close();
    _xop__Include attachment;
    ASSERT_EQ(_open_data(wire.context(), 1, path.toStdWString(), attachment), 0);
    auto* opened = reinterpret_cast<FILE*>(attachment.__ptr);
    EXPECT_EQ(attachment.__size, 5);
    EXPECT_TRUE(::fcntl(::fileno(opened), F_GETFD) & FD_CLOEXEC);
    std::fclose(opened);
    QFile::remove(path);
}

} // namespace
