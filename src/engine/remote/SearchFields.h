#pragma once

#include "engine/query/Query.h"
#include "services/IRemoteDatabase.h"

#include <functional>
#include <map>

namespace Engine {

// Bib-1 attributes by type, from a text such as "/1/4/2//3/3". A later pair wins; empty values are left out.
struct SearchAttributes {
    enum Type { Use = 1, Structure = 4, Last = 6 };

    static SearchAttributes Parse(std::string_view text);

    std::string use() const;
    bool isPhrase() const;

    std::map<int, std::string> values;
};

// A search in the terms of one online database. Each protocol writes it in its own language.
struct RemoteQuery {
    struct Term {
        SearchAttributes attributes;
        std::string value;
    };

    using TermWriter = std::function<std::string(const Term&)>;
    using JointWriter =
        std::function<std::string(Query::Step, const std::string& left, const std::string& right)>;

    std::string write(const TermWriter& writeTerm, const JointWriter& writeJoint) const;
    // As "(a AND b)".
    std::string writeInfix(const TermWriter& writeTerm) const;

    std::vector<Term> terms;
    std::vector<Query::Node> nodes;
};

// The fields in which a connection file lets its database be searched.
class SearchFields {
public:
    SearchFields() = default;
    explicit SearchFields(const Quillmark::IFilter& connection);

    const std::vector<Quillmark::IRemoteDatabase::SearchField>& all() const { return m_fields; }
    // Throws a RemoteError when the query names another field.
    RemoteQuery translate(std::string_view queryXml) const;

private:
    std::vector<Quillmark::IRemoteDatabase::SearchField> m_fields;
    std::map<std::string, SearchAttributes> m_attributes; // By name.
};

} // namespace Engine
