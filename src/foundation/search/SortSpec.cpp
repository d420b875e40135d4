/*
 * Keeps a short list of sort keys in which a field occurs at most once, and turns it into XML and
 * back. Keys from a click and keys from a stored text both pass through AppendField, so both obey
 * the same rule of uniqueness and the same limit.
 */
#include "foundation/search/SortSpec.h"

#include "foundation/xml/CXMLTree.h"
#include "foundation/xml/CXmlWriter.h"

#include <algorithm>

void SortSpec::AppendField(Field field, bool ascending)
{
    if (m_keys.size() < m_maxKeys && std::ranges::find(m_keys, field, &SortItem::field) == m_keys.end())
        m_keys.push_back({field, ascending});
}

void SortSpec::ResetPrimaryField(Field field)
{
    const std::vector<SortItem> clicked = MakeClickSortItems(field);
    // Directions are left out of the comparison. A list that was turned round before still matches
    // here, and the loop below turns it back.
    if (!std::ranges::equal(m_keys, clicked, {}, &SortItem::field, &SortItem::field)) {
        m_keys = clicked;
        return;
    }
    for (SortItem& key : m_keys)
        key.ascending = !key.ascending;
}

std::vector<SortSpec::SortItem> SortSpec::MakeClickSortItems(Field field) const
{
    SortSpec clicked(m_maxKeys);
    clicked.AppendField(field);
    if (field != Field::RecordNumber) {
        // AppendField drops a repeated field: a click on Year gives Year, Author, RecordNumber.
        for (const Field tieBreaker : {Field::Author, Field::Year, Field::RecordNumber})
            clicked.AppendField(tieBreaker);
    }
    return clicked.m_keys;
}

std::string SortSpec::GetXML() const
{
    std::string xml = "<recordlist_sort>";
    if (!m_locale.empty())
        xml += "<locale id=\"" + MakeEscaped(Common::ToUTF8(m_locale)) + "\"/>";
    for (const SortItem& key : m_keys) {
        xml += "<key id=\"" + std::to_string(static_cast<int>(key.field)) + "\" ascending=\"" +
               (key.ascending ? "true" : "false") + "\"/>";
    }
    return xml + "</recordlist_sort>";
}

bool SortSpec::SetXML(std::string_view xml)
{
    *this = SortSpec(m_maxKeys);
    const CXMLTree tree(xml);
    const CElementCollection locales = tree.select(L"recordlist_sort.locale");
    if (locales.size() > 1)
        return false;
    if (!locales.empty())
        m_locale = locales.front().attribute(L"id");
    // Any text but "false" counts as ascending. Repeated fields and keys beyond the limit are
    // skipped without failing the read.
    for (const CElement& key : tree.select(L"recordlist_sort.key"))
        AppendField(static_cast<Field>(key.attributes().number(L"id")),
                    key.attribute(L"ascending") != L"false");
    return !m_keys.empty();
}
