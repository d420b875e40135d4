#pragma once

#include "engine/store/sql/Connection.h"

#include <functional>
#include <set>

namespace Engine {

// The text of a library's PDFs by link, in a database of its own that can always be thrown away and made
// again. Failures are thrown.
class PdfTextCache {
public:
    // Creates the file when it is missing.
    explicit PdfTextCache(const CPath& file);

    // Changes whenever the file does; empty when there is no such file.
    static std::string StampOf(const CPath& pdf);

    bool isCurrent(const std::string& link, const std::string& stamp);
    void store(const std::string& link, const std::string& stamp, std::string_view text);
    void remove(const std::string& link);
    void keepOnly(const std::set<std::string>& links);
    bool textMatches(const std::string& link, const std::function<bool(std::string_view)>& test);

private:
    Connection m_sql;
};

} // namespace Engine
