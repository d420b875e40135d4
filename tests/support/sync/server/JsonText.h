#pragma once

#include <string>
#include <string_view>

// Appends the text as a JSON string, as QJsonDocument writes one.
void AppendJson(std::string& out, std::string_view text);
// The same of wide text, written as UTF-8 as it goes rather than made UTF-8 first, runs of plain ASCII at
// once: a reference's values are most of what the server writes for it.
void AppendJson(std::string& out, std::wstring_view text);

// A reference's content as the store keeps it: {"lists":[[name,[item,...]],...],"values":[[name,text],...]},
// the lists and the values each in the order that they are given, whichever comes first.
class ContentJson {
public:
    template <typename Text>
    void value(std::string_view name, const Text& text)
    {
        if (m_values.back() != '[')
            m_values += ',';
        m_values += '[';
        AppendJson(m_values, name);
        m_values += ',';
        AppendJson(m_values, text);
        m_values += ']';
    }
    // A list, whose items follow until the next list or value.
    void list(std::string_view name);
    template <typename Text>
    void item(const Text& text)
    {
        if (m_lists.back() != '[')
            m_lists += ',';
        AppendJson(m_lists, text);
    }
    std::string take();

private:
    void endList();

    std::string m_lists = "{\"lists\":[", m_values = "],\"values\":[";
    bool m_inList = false;
};
