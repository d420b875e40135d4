#pragma once

#include "foundation/files/CPath.h"
#include "foundation/record/QMRecord.h"

#include <functional>
#include <memory>
#include <string_view>

// Reads record XML of any size, holding one record at a time. Unknown elements are skipped.
// One reader reads one text.
class RecordXmlReader {
public:
    enum class Result { Ok, Stopped, Failed };
    // Gets each record as it ends, and answers false to stop. What it throws comes out of the reading call.
    using Receiver = std::function<bool(QMRecord&&)>;

    explicit RecordXmlReader(Receiver receiver);
    ~RecordXmlReader();

    [[nodiscard]] Result read(std::string_view xml);
    [[nodiscard]] Result readFile(const CPath& file);

    // For the receiver: how far the reading has come.
    std::int64_t bytesRead() const;
    // Why it failed, with the line.
    const std::string& error() const;
    // What was read of the record in which the text broke off.
    const QMRecord& unfinishedRecord() const;

private:
    class Parser;
    std::unique_ptr<Parser> m_parser;
};
