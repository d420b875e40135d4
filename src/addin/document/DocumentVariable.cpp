/*
 * Reads, writes and deletes one named text of a document and remembers what it last held, with the
 * document's revision at that time, so that IsUnchanged reads the text again only when the
 * revision differs.
 */
#include "addin/document/DocumentVariable.h"

#include "foundation/text/Utf8.h"

namespace WT {

std::string DocumentVariable::GetValue() const
{
    m_known = read();
    m_knownRevision = m_document->Revision();
    return *m_known;
}

void DocumentVariable::SetValue(std::string_view value)
{
    const Word::VariablesPtr variables = m_document->Variables();
    (Exists() ? variables->Item(m_name) : variables->Add(m_name))->SetValue(Common::UTF8ToWide(value));
    m_known = value;
    m_knownRevision = m_document->Revision();
}

void DocumentVariable::Delete()
{
    if (Exists())
        m_document->Variables()->Item(m_name)->Delete();
    // Known to be empty, which is also what read() gives for a variable that doesn't exist.
    m_known.emplace();
    m_knownRevision = m_document->Revision();
}

bool DocumentVariable::IsUnchanged() const
{
    if (!m_known)
        return false;
    if (const std::uint64_t revision = m_document->Revision(); revision != m_knownRevision) {
        if (read() != *m_known)
            return false;
        // Same text, so later checks at this revision skip the read.
        m_knownRevision = revision;
    }
    return true;
}

std::string DocumentVariable::read() const
{
    return Exists() ? Common::ToUTF8(m_document->Variables()->Item(m_name)->Value()) : std::string();
}

} // namespace WT
