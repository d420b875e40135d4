/*
 * Feeds a server's reply to the parser of one protocol, chosen by the first byte. Replies that
 * carry records then pass through the filter of a connection file, and the XML that comes out must
 * read back. Replies to a search have their hit counts checked. A RemoteError refuses the whole
 * reply and a TranslationError a single record; any other exception reaches the caller as a fault.
 */
#include "engine/import/files/FilterFile.h"
#include "engine/import/filter/FilterInterpreter.h"
#include "engine/remote/RemoteError.h"
#include "engine/remote/ServerSettings.h"
#include "engine/remote/protocols/CrossrefSession.h"
#include "engine/remote/protocols/EUtilitiesSession.h"
#include "engine/remote/protocols/SruSession.h"
#include "engine/remote/protocols/Z3950Session.h"
#include "fuzz/FuzzTargets.h"
#include "services/IFilter.h"

#include <array>

namespace Fuzz {

namespace {

// The first byte of an input selects by position, so reordering these or adding one changes what
// kept inputs mean.
enum class Reply { Z3950Record, Z3950Xml, SruMarc, Sru, EUtilitiesSearch, EUtilitiesFetch, Crossref };
// Must equal the number of enumerators above, since it is the divisor that turns a byte into a
// Reply.
constexpr int kReplies = 7;

struct Connection {
    CBasePtr<Engine::FilterFile> file;
    Engine::ServerSettings settings;
    Engine::FilterInterpreter interpreter;
};

// Loads a connection file at its first use and keeps it until the program ends, so later inputs
// don't pay for it. A std::map leaves its elements in place as it grows, so a reference stays
// valid while another connection is loaded, as readReply needs.
const Connection& connection(const char* name)
{
    static std::map<std::string, Connection> loaded;
    auto found = loaded.find(name);
    if (found == loaded.end()) {
        auto file = Engine::FilterFile::Load(std::string(QUILLMARK_FUZZ_CONNECTIONS "/") + name + ".qmz");
        const Engine::ServerSettings settings(*file);
        const Engine::FilterInterpreter interpreter(*file,
                                                    file->text(Quillmark::FilterParameter::TextTranslation));
        found = loaded.emplace(name, Connection{file, settings, interpreter}).first;
    }
    return found->second;
}

// As the search window has them: each record read by the connection's filter part.
void read(const Connection& connection, const Engine::Session::Records& records)
{
    for (const std::string& record : records) {
        std::string xml;
        try {
            xml = connection.interpreter.toRecordXml(record);
        } catch (const Engine::TranslationError&) {
            // A record that can't be translated is skipped, and those after it are still read.
            continue;
        }
        // Empty XML counts as no record and passes.
        Check(xml.empty() || ReadsBack(xml), "the records received can't be imported");
    }
}

void readReply(Reply kind, const std::string& reply)
{
    using namespace Engine;
    const Connection& catalogue = connection("Library of Congress");
    switch (kind) {
    case Reply::Z3950Record: return read(catalogue, {Z3950Session::RecordText(reply, catalogue.settings)});
    case Reply::Z3950Xml: {
        // A copy, because the cached settings are shared by later inputs and must keep their own
        // record syntax.
        ServerSettings settings = catalogue.settings;
        settings.recordSyntax = "XML";
        settings.isMarc = true;
        return read(catalogue, {Z3950Session::RecordText(reply, settings)});
    }
    case Reply::SruMarc:
    case Reply::Sru: {
        // Records in MARC go through the same catalogue as the Z39.50 ones, the others through a
        // connection of their own.
        const Connection& server =
            kind == Reply::SruMarc ? catalogue : connection("Cixplore Main Collection (Kendal)");
        const auto root = SruSession::Checked(reply);
        const Session::Hits hits = SruSession::HitsIn(root);
        Check(hits.found >= 0 && hits.offered >= 0, "a search found fewer than no records");
        return read(server, SruSession::RecordsIn(root, kind == Reply::SruMarc));
    }
    case Reply::EUtilitiesSearch: {
        // The parity of the reply's length supplies the second argument, so both of its values get
        // tried without another byte of the input.
        const auto search = EUtilitiesSession::ReadSearch(reply, reply.size() % 2 == 0);
        Check(search.hits.found >= 0 && search.hits.offered >= 0 && search.hits.offered <= search.hits.found,
              "a search offers what it didn't find");
        return;
    }
    case Reply::EUtilitiesFetch: return read(connection("PubMed (NLM)"), {reply});
    case Reply::Crossref: return read(connection("CrossRef"), {CrossrefSession::RecordOf(reply)});
    }
}

} // namespace

void RemoteReply(std::string_view bytes)
{
    // Calling front() on an empty view is undefined, so this has to come first.
    if (bytes.empty())
        return;
    // The cast to unsigned char keeps the remainder from being negative where char is signed: byte
    // 0xFF is 255, and 255 % 7 is 3, which is Sru.
    const auto kind = static_cast<Reply>(static_cast<unsigned char>(bytes.front()) % kReplies);
    try {
        readReply(kind, std::string(bytes.substr(1)));
    } catch (const Engine::RemoteError&) {
    }
}

} // namespace Fuzz
