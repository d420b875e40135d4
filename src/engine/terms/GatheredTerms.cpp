#include "engine/terms/GatheredTerms.h"

#include "engine/query/SortOrder.h"
#include "engine/terms/ListDefinition.h"

namespace Engine {

void GatheredTerms::add(std::string_view text)
{
    Term term{static_cast<std::uint32_t>(m_bytes.size()), static_cast<std::uint32_t>(text.size()), 0};
    m_bytes += text;
    AppendTermKey(m_bytes, text);
    term.keySize = static_cast<std::uint32_t>(m_bytes.size() - term.start - term.textSize);
    m_terms.push_back(term);
}

std::vector<std::array<std::string_view, 2>> GatheredTerms::firstOfEachKey() const
{
    std::vector<std::string_view> keys(m_terms.size());
    std::ranges::transform(m_terms, keys.begin(), [this](const Term& term) { return keyOf(term); });
    std::vector<std::array<std::string_view, 2>> first;
    first.reserve(keys.size());
    // Equal keys keep the order in which they came.
    for (const std::uint32_t position : OrderOf(keys)) {
        if (first.empty() || first.back()[0] != keys[position])
            first.push_back({keys[position], textOf(m_terms[position])});
    }
    return first;
}

} // namespace Engine
