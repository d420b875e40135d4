/*
 * Builds one XML document in a single pass: the constructor opens the two outer elements, each
 * add() writes one complete element inside them, and finish() closes both and takes the text, so
 * it comes last.
 */
#include "gateway/setsearch/SetSearchWriter.h"

#include "foundation/text/TextPieces.h"
#include "gateway/setsearch/CSetTerm.h"

namespace Common {

SetSearchWriter::SetSearchWriter()
{
    m_xml.OpenElement("set_search");
    m_xml.OpenElement("sets");
}

void SetSearchWriter::add(const std::string& id, const CSetTerm& term,
                          std::span<const std::string> operandIds)
{
    m_xml.OpenElement("set");
    m_xml.AddAttribute("id", id);
    if (!operandIds.empty())
        m_xml.AddAttribute("subset", Join(operandIds, " "));
    term.build_xml(m_xml);
    m_xml.CloseElement();
}

std::string SetSearchWriter::finish()
{
    m_xml.CloseElement();
    m_xml.CloseElement();
    return m_xml.TakeOutput();
}

} // namespace Common
