#pragma once

#include "engine/terms/TermList.h"
#include "services/IAutoCompleteParser.h"

namespace Engine {

// Completion for one field. A journal list completes full names, so only the first of its fields gets any.
class AutoCompleteParser final : public CBaseObject<Quillmark::IAutoCompleteParser> {
public:
    void AttachTermList(CBasePtr<Quillmark::ITermList> list, Field field) override;
    CBasePtr<Quillmark::ITermList> GetTermList() const override { return m_list; }
    bool AcceptOnReturn() const override;

    Status Parse(std::string_view text, int caret, ParseResult& result) const override;
    Status StepTerm(std::string_view prefix, std::string_view current, int steps,
                    std::string& term) const override;

private:
    CBasePtr<TermList> m_list;
};

} // namespace Engine
