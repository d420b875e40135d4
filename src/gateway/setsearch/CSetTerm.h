#pragma once

#include "foundation/files/CPath.h"
#include "foundation/search/SearchSpec.h"
#include "services/IRecordList.h"

#include <memory>

namespace Orvane {
class CElement;
}

namespace Common {

class CXmlWriter;

// What one node of a set expression stands for: some records of a library, or an operator on two such sets.
class CSetTerm {
public:
    using Records = CBasePtr<OVServices::IRecordList>;

    // From the element that build_xml writes; null when it is no term.
    static std::unique_ptr<CSetTerm> read(const Orvane::CElement& element);
    virtual ~CSetTerm() = default;

    virtual std::size_t required_operand_count() const { return 0; }
    // The id of the group or group set that it stands for; otherwise empty.
    virtual std::string_view dependency() const { return {}; }
    // A list of the caller's own; null when it can't be had.
    virtual Records evaluate(OVServices::IDatabase& database, std::span<const Records> operands) const = 0;
    virtual void build_xml(CXmlWriter& xml) const = 0;
};

class CGroupTerm final : public CSetTerm {
public:
    explicit CGroupTerm(std::string id) : m_id(std::move(id)) {}

    std::string_view dependency() const override { return m_id; }
    Records evaluate(OVServices::IDatabase& database, std::span<const Records>) const override;
    void build_xml(CXmlWriter& xml) const override;

private:
    std::string m_id;
};

// The records of all groups in a set.
class CGroupSetTerm final : public CSetTerm {
public:
    explicit CGroupSetTerm(std::string id) : m_id(std::move(id)) {}

    std::string_view dependency() const override { return m_id; }
    Records evaluate(OVServices::IDatabase& database, std::span<const Records>) const override;
    void build_xml(CXmlWriter& xml) const override;

private:
    std::string m_id;
};

class CSearchSpecTerm final : public CSetTerm {
public:
    explicit CSearchSpecTerm(SearchSpec search) : m_search(std::move(search)) {}

    Records evaluate(OVServices::IDatabase& database, std::span<const Records>) const override;
    void build_xml(CXmlWriter& xml) const override;

private:
    SearchSpec m_search;
};

// Names a saved-search file. It is kept, but an expression that has one does not evaluate.
class CSavedSearchTerm final : public CSetTerm {
public:
    explicit CSavedSearchTerm(CPath file) : m_file(std::move(file)) {}

    Records evaluate(OVServices::IDatabase&, std::span<const Records>) const override { return nullptr; }
    void build_xml(CXmlWriter& xml) const override;

private:
    CPath m_file;
};

// And, Or, or Not: the records of the left operand that the right one lacks.
class CBinaryOperatorTerm final : public CSetTerm {
public:
    static bool IsOperator(SearchOp code);
    explicit CBinaryOperatorTerm(SearchOp code) : m_code(code) {}

    SearchOp code() const { return m_code; }
    std::size_t required_operand_count() const override { return 2; }
    Records evaluate(OVServices::IDatabase&, std::span<const Records> operands) const override;
    void build_xml(CXmlWriter& xml) const override;

private:
    SearchOp m_code;
};

} // namespace Common
