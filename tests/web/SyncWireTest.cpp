#include "web/SoapConnection.h"
#include "web/SoapException.h"
#include "web/sync/SyncChunk.h"
#include "web/sync/SyncOperations.h"

#include "foundation/text/Utf8.h"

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
        return read(in);
    }
    response* read(std::istream& in)
    {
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

    // The text of an HTTP error that declares more than a value may hold is neither asked memory for nor
    // read: the reply fails as its status, where the runtime would have taken all that it declares and read
    // it.
    for (const char* length : {"5000000000", "51111111111111104"}) {
        std::istringstream error(std::string("HTTP/1.1 404 Not Found\r\nContent-Length: ") + length +
                                 "\r\n\r\n" + std::string(1 << 20, 'x'));
        EXPECT_FALSE(wire.read(error));
        EXPECT_EQ(wire.context()->error, 404) << length;
        EXPECT_FALSE(error.eof()) << length;
    }

    // A document type may name files, which are never read into the reply.
    response* reply =
        wire.read("<?xml version=\"1.0\"?><!DOCTYPE response [<!ENTITY x SYSTEM "
                  "\"file:///etc/passwd\">]><response><error code=\"c\">&x;</error></response>");
    if (reply && reply->error_)
        EXPECT_THAT(reply->error_->__item, testing::Not(HasSubstr("root:")));
}

// A reference upload's calls are written straight from the records: each is what the runtime writes of the
// values that it reads from them, byte for byte, and they carry a record's state always and its fields when
// they changed. (What the runtime reads of a text that no XML can carry, as a lone surrogate, is not what it
// was, but a value's text is the runtime's for every character, above.)
TEST(SyncWireTest, AReferenceUploadIsWrittenAsTheRuntimeWritesItsValues)
{
    const std::wstring awkward =
        std::wstring(L"a&b<c>\"d'e \t\u00fc\u6771\U0001F600 \x7F\x85\x9F end\r") + L'\0' + L"after the null";
    const std::wstring longest(300'000, L'x');
    const struct {
        const char* what;
        CSyncChunk record;
    } cases[] = {
        {"nothing", {}},
        {"state and groups",
         {.guid = "G&<1>",
          .hasBeenRead = "1",
          .userRating = "5",
          .deleted = "1",
          .groupGuids = {"A", "", "B"}}},
        {"fields that didn't change", {.biblioContentUpdated = "true", .fields = {{3, L"Not sent"}}}},
        {"awkward fields",
         {.guid = "G2",
          .biblioContentUpdated = "1",
          .foreignKeys = {.library = "library \"1\"", .record = "42"},
          .referenceType = 17,
          .fields = {{4, L"One\rTwo\r\rThree\r"},
                     {3, L"bad\x01 \xD800 \xFFFE"},
                     {25, awkward},
                     {6, longest},
                     {7, L"\r"},
                     {34, L"https://example.invalid/a?b=1&c=2\rfile.pdf"},
                     {99, L"not a field of the service"}},
          .styleRun = L"<b>bold</b>\x85"}},
        {"empty fields", {.biblioContentUpdated = "1", .fields = {{3, L""}, {4, L""}, {34, L""}}}},
    };
    for (const auto& [what, record] : cases) {
        Wire wire;
        const std::string calls = WriteReferenceCalls(Operation::CreateReference,
                                                      {{"1", record}, {"2", CSyncChunk{.guid = "next"}}});
        // Read by the runtime and written again by it.
        std::istringstream in("<request>" + calls + "</request>");
        wire.context()->is = &in;
        request read;
        ASSERT_FALSE(soap_begin_recv(wire.context()) || !read.soap_get(wire.context(), "request", nullptr) ||
                     soap_end_recv(wire.context()))
            << what;
        wire.context()->is = nullptr;
        const std::string shell = wire.write(*soap_new_request(wire.context()));
        const std::string ours = shell.substr(0, shell.size() - strlen("</request>")) + calls + "</request>";
        const std::string runtime = wire.write(read);
        const auto differ = std::ranges::mismatch(ours, runtime);
        ASSERT_TRUE(ours == runtime) << what << " at " << (differ.in1 - ours.begin()) << ": "
                                     << std::string(differ.in1, std::min(differ.in1 + 60, ours.end()))
                                     << " / "
                                     << std::string(differ.in2, std::min(differ.in2 + 60, runtime.end()));

        ASSERT_EQ(read.fn_->size(), 2u) << what;
        const fn& call = read.fn_->front();
        EXPECT_EQ(call.name, "ReferenceStore.createReference");
        const map& reference = call.list_->map_->front();
        EXPECT_EQ(reference.name, "reference");
        std::map<std::string, std::wstring> state;
        for (const val& each : *reference.val_)
            state[each.name] = each.__item;
        EXPECT_EQ(ValueNames(reference.val_),
                  (std::vector<std::string>{"readStatus", "userRating", "deleted", "guid"}));
        EXPECT_EQ(state["readStatus"],
                  record.hasBeenRead.empty() ? L"0" : Common::UTF8ToWide(record.hasBeenRead));
        EXPECT_EQ(state["deleted"], record.deleted == "1" ? L"1" : L"0");
        EXPECT_EQ(state["guid"], Common::UTF8ToWide(record.guid));
        std::map<std::string, const list*> lists;
        for (const list& each : *reference.list_)
            lists[each.name] = &each;
        EXPECT_EQ(ValueNames(lists.at("groupGuids")->val_).size(), record.groupGuids.size());
        EXPECT_EQ(lists.contains("foreignKeys"), record.foreignKeys.fromDesktop()) << what;
        EXPECT_EQ(lists.contains("biblioContent"), record.biblioContentUpdated == "1") << what;
        if (!lists.contains("biblioContent"))
            continue;
        const map& content = lists.at("biblioContent")->map_->front();
        std::map<std::string, std::wstring> fields;
        for (const val& each : *content.val_)
            fields[each.name] = each.__item;
        std::map<std::string, std::vector<std::wstring>> multiple;
        for (const list& each : *content.list_)
            for (const val& item : each.val_ ? *each.val_ : std::list<val>())
                multiple[each.name].push_back(item.__item);
        EXPECT_EQ(content.val_->size(), 44u);
        EXPECT_EQ(content.list_->size(), record.fields.contains(34) ? 8u : 7u) << what;
        EXPECT_EQ(fields["referenceType"], std::to_wstring(record.referenceType));
        if (record.fields.contains(25)) {
            // Characters that XML can't carry are blanks, a null one too.
            EXPECT_EQ(fields["title"], L"bad     ");
            std::wstring blanked = awkward;
            std::ranges::replace(blanked, L'\0', L' ');
            EXPECT_EQ(fields["abstract"], blanked);
            EXPECT_EQ(fields["notes"], longest);
            EXPECT_EQ(multiple["authors"], (std::vector<std::wstring>{L"One", L"Two", L"", L"Three", L""}));
            EXPECT_EQ(multiple["keywords"], (std::vector<std::wstring>{L"", L""}));
            EXPECT_EQ(multiple["fileAttachmentLinks"].size(), 2u);
        }
    }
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
    UploadFiles files;
    ASSERT_EQ(_open_data(wire.context(), 1, path.toStdWString(), attachment, files), 0);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(attachment.__size, 5);
    EXPECT_TRUE(::fcntl(::fileno(files.front().file), F_GETFD) & FD_CLOEXEC);
    QFile::remove(path);
}

// The service's numbers, as its update numbers and a reference's record key, are read as it writes them; one
// too large for 64 bits is the largest, not one that its digits came round to.
TEST(SyncWireTest, ANumberTooLargeIsTheLargest)
{
    EXPECT_EQ(QMWebSync::NumberOf(L" -42"), -42);
    EXPECT_EQ(QMWebSync::NumberOf(L"9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(QMWebSync::NumberOf(L"18446744073709551618"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(QMWebSync::NumberOf(L"-99999999999999999999"), -std::numeric_limits<std::int64_t>::max());
}

} // namespace
