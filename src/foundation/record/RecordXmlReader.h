#pragma once

#include "foundation/record/QMRecord.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string_view>

// Reads record XML of any size, holding one record at a time. Unknown elements are skipped.
// One reader reads one text.
class RecordXmlReader {
public:
    enum class Result { Ok, Stopped, Malformed, Unreadable };
    // Gets each record as it ends, and answers false to stop. What it throws comes out of the reading call.
    using Receiver = std::function<bool(QMRecord&&)>;

    explicit RecordXmlReader(Receiver receiver);
    ~RecordXmlReader();

    // The whole text.
    [[nodiscard]] Result read(std::string_view xml);
    [[nodiscard]] Result read(std::istream& in);
    // Or piece by piece, cut anywhere.
    [[nodiscard]] Result feed(std::string_view piece, bool last);

    // How far the reading has come, for progress and for error messages.
    std::int64_t bytesRead() const;
    int line() const;
    // What was read of the record in which the text broke off.
    const QMRecord& unfinishedRecord() const;

private:
    class Parser;
    std::unique_ptr<Parser> m_parser;
};
