#pragma once

#include <string>
#include <string_view>
#include <vector>

// The DOIs in the text of a DOI field, which users fill in many ways: "doi: 10.1000/x", a resolver's address,
// "10.1000/x [doi]", one to a line.
class CDoiFieldHelper {
public:
    explicit CDoiFieldHelper(std::wstring_view fieldText);

    // Without regard to case.
    bool IsMatch(std::wstring_view doi) const;

private:
    std::vector<std::wstring> m_dois;
};
