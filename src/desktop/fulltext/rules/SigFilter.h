#pragma once

#include "foundation/xml/CXMLTree.h"

#include <memory>
#include <string>
#include <vector>

class DomainAccessRules;
class PageText;

// Whether a page is one that a rule applies to: by its address, by its text, or by others combined. Loaded
// from a "filter" element (or "sub-filter" inside a compound); immutable afterwards.
class FFTSigFilter {
public:
    explicit FFTSigFilter(bool exclude) : m_exclude(exclude) {}
    virtual ~FFTSigFilter() = default;

    // An empty address pattern matches when `emptyMatches`; `rules` tells the hosts behind proxies.
    bool IsMatch(const std::wstring& url, const PageText& page, const DomainAccessRules& rules,
                 bool emptyMatches) const
    {
        return DoIsMatch(url, page, rules, emptyMatches) != m_exclude;
    }
    virtual std::unique_ptr<FFTSigFilter> MakeClone() const = 0;

    // Null when the element isn't a filter that loads.
    static std::unique_ptr<FFTSigFilter> Load(const CElement& element);

protected:
    virtual bool DoIsMatch(const std::wstring& url, const PageText& page, const DomainAccessRules& rules,
                           bool emptyMatches) const = 0;

    bool m_exclude;
};

// Tests where in the address a pattern stands.
class FFTUrlFilter final : public FFTSigFilter {
public:
    enum Type {
        kNever = 0,
        kExactHost,
        kPartialHost,
        kPartialPath,
        kExactPathStart,
        kExactPathEnd,
        kAnywhere
    };

    FFTUrlFilter(std::wstring pattern, Type type, bool exclude)
        : FFTSigFilter(exclude), m_pattern(std::move(pattern)), m_type(type)
    {
    }
    std::unique_ptr<FFTSigFilter> MakeClone() const override { return std::make_unique<FFTUrlFilter>(*this); }
    static Type TypeOf(std::wstring_view where);

private:
    bool DoIsMatch(const std::wstring& url, const PageText& page, const DomainAccessRules& rules,
                   bool emptyMatches) const override;

    std::wstring m_pattern;
    Type m_type;
};

// Tests whether the page holds a text.
class FFTContentFilter final : public FFTSigFilter {
public:
    FFTContentFilter(std::string pattern, bool caseSensitive, bool exclude)
        : FFTSigFilter(exclude), m_pattern(std::move(pattern)), m_caseSensitive(caseSensitive)
    {
    }
    std::unique_ptr<FFTSigFilter> MakeClone() const override
    {
        return std::make_unique<FFTContentFilter>(*this);
    }

private:
    bool DoIsMatch(const std::wstring& url, const PageText& page, const DomainAccessRules& rules,
                   bool emptyMatches) const override;

    std::string m_pattern; // Windows-1252.
    bool m_caseSensitive;
};

// Any (or) or all (and) of the filters it holds.
class FFTCompoundFilter final : public FFTSigFilter {
public:
    FFTCompoundFilter(bool all, bool exclude) : FFTSigFilter(exclude), m_all(all) {}
    FFTCompoundFilter(const FFTCompoundFilter& other);
    std::unique_ptr<FFTSigFilter> MakeClone() const override
    {
        return std::make_unique<FFTCompoundFilter>(*this);
    }
    void Append(std::unique_ptr<FFTSigFilter> filter) { m_filters.push_back(std::move(filter)); }
    bool empty() const { return m_filters.empty(); }

private:
    bool DoIsMatch(const std::wstring& url, const PageText& page, const DomainAccessRules& rules,
                   bool emptyMatches) const override;

    bool m_all;
    std::vector<std::unique_ptr<FFTSigFilter>> m_filters;
};
