#include "addin/document/DocumentVariable.h"

#include "foundation/text/Utf8.h"

namespace WT {

std::string DocumentVariable::GetValue() const
{
    return Exists() ? Common::ToUTF8(m_document->Variables()->Item(m_name)->Value()) : std::string();
}

void DocumentVariable::SetValue(std::string_view value)
{
    const Word::VariablesPtr variables = m_document->Variables();
    (Exists() ? variables->Item(m_name) : variables->Add(m_name))->SetValue(Common::UTF8ToWide(value));
}

void DocumentVariable::Delete()
{
    if (Exists())
        m_document->Variables()->Item(m_name)->Delete();
}

} // namespace WT
