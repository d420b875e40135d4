#pragma once

#include "foundation/files/CPath.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

// YAZ, which speaks Z39.50 and reads and writes MARC records, with the libraries that it pulls in, made half
// the symbol bindings of loading the engine, for what few sessions do: it lives in a module of its own,
// Yaz.bundle (engine/remote/yaz), loaded the first time that a catalogue is searched or a MARC record read.
class YazLibrary {
public:
    // One connection to a catalogue, and the result set of its last search. Each call returns once YAZ has
    // done what it was asked to, or failed; meanwhile it calls the `wait` that it was made with, which throws
    // to give up, and is told whenever the server was heard from.
    class Connection {
    public:
        enum class Failure { None, Unreachable, Refused, Other };
        using Wait = std::function<void(bool heard)>;

        virtual ~Connection() = default;

        // YAZ's options, such as "databaseName", and "tcp:host:port".
        virtual void connect(const std::vector<std::pair<const char*, std::string>>& options,
                             const std::string& address) = 0;
        // In the prefix query notation.
        virtual void search(const std::string& query) = 0;
        virtual std::size_t found() const = 0;
        virtual void present(int first, int count) = 0;
        // A record that the last present brought, as the server sent it; none where it brought none.
        virtual std::optional<std::string> record(int hit) const = 0;
        virtual void forgetRecords() = 0;
        // What went wrong with the last request: YAZ's message, and its details, if any, in `detail`.
        virtual Failure failure(std::string& message, std::string& detail) const = 0;
    };

    // A field of a record to write: a control field has its data, and a data field its indicators as data,
    // and subfields, each its code and then its text.
    struct Field {
        std::string tag;
        bool isControl = false;
        std::string data;
        std::vector<std::string> subfields;
    };

    // The module beside the engine, loaded by the first call. Throws TranslationError, which gives the
    // loader's reason, when it can't be; the next call tries again.
    static const YazLibrary& Loaded();
    // The same for the module at `path`, each time.
    static const YazLibrary& Load(const CPath& path);

    virtual std::unique_ptr<Connection> connection(Connection::Wait wait,
                                                   std::chrono::milliseconds pollInterval) const = 0;
    // A term of a prefix query, quoted so that nothing in it counts as an operator.
    virtual std::string queryTerm(std::string_view text) const = 0;
    // The fields of a record in exchange form (ISO 2709), each a line ended by `fieldEnd`: its tag and a
    // space, then its data, or its indicators and `subfieldMark`, code, space and text for each subfield.
    // Empty when the record can't be read.
    virtual std::string fieldLines(std::string_view record, char subfieldMark, char fieldEnd) const = 0;
    // A record in exchange form, of the 24 characters of `leader` and its fields.
    virtual std::string exchangeRecord(const std::string& leader, const std::vector<Field>& fields) const = 0;
    // From MARC-8, the character set of catalogues, to UTF-8; accents stay the combining marks that they are.
    virtual std::string fromMarc8(std::string_view bytes) const = 0;

protected:
    ~YazLibrary() = default;
};

} // namespace Engine
