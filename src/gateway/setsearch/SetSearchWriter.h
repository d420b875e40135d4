#pragma once

#include "foundation/xml/CXmlWriter.h"

#include <span>

namespace Common {

class CSetTerm;

// Writes the <set_search> document, one <set> for each node of the expression.
class SetSearchWriter {
public:
    SetSearchWriter();

    void add(const std::string& id, const CSetTerm& term, std::span<const std::string> operandIds = {});
    std::string finish();

private:
    CXmlWriter m_xml;
};

} // namespace Common
