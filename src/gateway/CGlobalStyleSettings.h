#pragma once

#include <string>

// The name of the output style in which references are formatted. For the main thread.
class CGlobalStyleSettings {
public:
    static constexpr const wchar_t* kFallbackStyle = L"Annotated";

    static CGlobalStyleSettings& GetInstance();

    const std::wstring& GetOutputStyle() const { return m_outputStyle; }
    void SetOutputStyle(std::wstring name) { m_outputStyle = std::move(name); }

private:
    std::wstring m_outputStyle = kFallbackStyle;
};
