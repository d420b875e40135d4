/*
 * Finds links in a page by searching its text for marks, without building a tree of elements.
 * GetAttributeFromTagAndSigs does the main work: from a position it finds the next element that
 * holds an anchor text and passes the tests, gives one attribute's value, and moves the position
 * past the element. The list, pair, form and range searches call it repeatedly with that position.
 * Links are decoded and made absolute against the page's base address before they are returned,
 * unless the caller asks for the bare value. Searching is paid for through the page's spend, and a
 * refusal ends the search without a result.
 */
#include "desktop/fulltext/scraper/FullTextScraper.h"

#include "desktop/fulltext/scraper/LinkText.h"

#include <QUrl>

#include <span>

namespace {

constexpr auto npos = std::string::npos;

// Just these four count, so a non-breaking space is text. The wide form below must agree with this
// one, since one reads the page and the other the values cut from it.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// The characters that end a scheme.
bool BreaksScheme(wchar_t c)
{
    return std::wstring_view(L": \"\\!*'();@&=+$,/?%#[]").find(c) != std::wstring_view::npos;
}

// Elements that never have a closing tag.
bool IsEmptyElement(const std::string& element)
{
    // For these, an element ends with its start tag. Any other element without a closing tag after
    // it is passed over, unless its start tag ends in "/>".
    return element == "meta" || element == "input" || element == "frame" || element == "link" ||
           element == "base" || element == "img";
}

// The first occurrence of a text at or after a position. It remembers its last two answers, so that a
// search through a page whose positions only grow reads each byte about once, where searching afresh from
// each would read the rest of a hostile page again for each occurrence.
class NextFinder {
public:
    // Keeps a reference to the text, which must outlive the finder and stay unchanged.
    NextFinder(const std::string& text, std::string needle) : m_text(text), m_needle(std::move(needle)) {}

    size_t from(size_t position)
    {
        // If a search from 10 found 50, every question from 10 to 50 has the same answer, and 51
        // needs a new search. A text not found is remembered as npos, which no position exceeds,
        // so it isn't searched for again from further on.
        for (int i : {0, 1}) {
            // Nothing stands between a search's start and what it found.
            if (const Answer& known = m_known[i];
                known.from != npos && position >= known.from && position <= known.at) {
                // Marks this answer as the one in use, so that the next new search overwrites the
                // other.
                m_latest = i;
                return known.at;
            }
        }
        m_latest = 1 - m_latest;
        m_known[m_latest] = {position, m_text.find(m_needle, position)};
        return m_known[m_latest].at;
    }

private:
    struct Answer {
        // A `from` of npos marks a slot that holds no answer yet.
        size_t from = npos, at = npos;
    };
    const std::string& m_text;
    const std::string m_needle;
    Answer m_known[2];
    int m_latest = 0;
};

// The last "<" at or before a position, for positions that grow.
class LastOpenFinder {
public:
    explicit LastOpenFinder(const std::string& text) : m_text(text) {}

    size_t before(size_t position)
    {
        // The first question, and one that steps back, search backwards from the position; the
        // others need only the stretch since the last one.
        if (m_upTo == npos || position < m_upTo) {
            m_at = m_text.rfind('<', position);
        } else if (position > m_upTo) {
            // In "<a <b", asking at 2 gives 0; asking then at 4 looks at positions 3 and 4 only
            // and gives 2 + 1 + 0 = 3. When the stretch holds no "<", the earlier answer stands.
            const size_t found = std::string_view(m_text).substr(m_upTo + 1, position - m_upTo).rfind('<');
            if (found != npos)
                m_at = m_upTo + 1 + found;
        }
        m_upTo = position;
        return m_at;
    }

private:
    const std::string& m_text;
    size_t m_upTo = npos, m_at = npos;
};

// What one search through a page asks of it again and again.
struct TagSearch {
    // The finders refer to the page's text, so a TagSearch must not outlive the page. One is made
    // for each search, as `closing` depends on the element.
    TagSearch(const PageText& page, const std::string& element)
        : open(page.text()),
          close(page.text(), ">"),
          nextOpen(page.text(), "<"),
          laterClose(page.text(), ">"),
          laterOpen(page.text(), "<"),
          closing(page.text(), "</" + element + ">")
    {
    }

    LastOpenFinder open;
    // A start tag's first ">" and "<" are looked for apart from those past a "<" inside it, so that neither
    // search moves the other back.
    NextFinder close, nextOpen, laterClose, laterOpen, closing;
};

// The "<" of the start tag around `at`: the last "<" before it when no ">" stands between them, else the last
// "<" before that whose own text holds no ">" before the next "<" (as a tag whose attribute holds a "<").
size_t EnclosingTagStart(const PageText& page, TagSearch& search, size_t at)
{
    const size_t open = search.open.before(at);
    if (open == npos)
        return npos;
    // No ">" before `at` means that the tag is still open there; a ">" that isn't found is npos
    // and passes too.
    if (search.close.from(open) >= at)
        return open;
    const std::vector<uint32_t>& unclosed = page.unclosedTagStarts();
    // The list must be in ascending order. lower_bound gives the first entry not below `open`, so
    // the one before it lies strictly earlier.
    const auto before = std::ranges::lower_bound(unclosed, static_cast<uint32_t>(open));
    return before == unclosed.begin() ? npos : *std::prev(before);
}

// The ">" that ends the start tag at `open`.
size_t StartTagEnd(TagSearch& search, size_t open)
{
    // In `<a title="x<b>" href="y">` the first ">" is at 13, but a "<" at 11 precedes it, so both
    // are taken as part of the tag and the search goes on from 14. The next ">", at 24, has no "<"
    // before it and ends the tag.
    size_t from = open + 1;
    for (bool first = true;; first = false) {
        const size_t close = (first ? search.close : search.laterClose).from(from);
        if (close == npos)
            return npos;
        const size_t inner = (first ? search.nextOpen : search.laterOpen).from(from);
        if (inner == npos || inner > close)
            return close;
        from = close + 1;
    }
}

// The first of a page's occurrences at or after a position, and the last at or before it.
size_t FirstAtOrAfter(const std::vector<uint32_t>& occurrences, size_t position)
{
    // Compared as size_t, so that a position beyond 32 bits, npos among them, isn't cut down.
    // Among occurrences 4, 9 and 15, position 10 gives 15.
    const auto at = std::ranges::lower_bound(occurrences, position, {}, [](uint32_t o) { return size_t(o); });
    return at == occurrences.end() ? npos : *at;
}

size_t LastAtOrBefore(const std::vector<uint32_t>& occurrences, size_t position)
{
    const auto after =
        std::ranges::upper_bound(occurrences, position, {}, [](uint32_t o) { return size_t(o); });
    // upper_bound gives the first entry past the position, so the one before it is at the position
    // or earlier: 9 for position 10 among 4, 9 and 15.
    return after == occurrences.begin() ? npos : *std::prev(after);
}

// Whether each tag stands, or for an excluding one doesn't, in [from, to).
bool TagsWithin(const PageText& page, std::span<const LinkSignatureTag> tags, size_t from, size_t to)
{
    return std::ranges::all_of(tags, [&](const LinkSignatureTag& tag) {
        // An empty text counts as standing at `from`, without asking the page for its occurrences.
        const size_t at = tag.text.empty() ? from : FirstAtOrAfter(page.occurrences(tag.text), from);
        // The whole text must fit: one that begins before `to` but runs past it isn't present.
        const bool present = at != npos && at + tag.text.size() <= to;
        return present != tag.exclude;
    });
}

} // namespace

bool CFullTextScraper::SplitURL(const std::wstring& url, std::wstring& host, std::wstring& path)
{
    host.clear();
    path.clear();
    const size_t scheme = url.find(L"://");
    if (scheme == std::wstring::npos || scheme == 0)
        return false;
    const size_t hostStart = scheme + 3;
    const size_t slash = url.find(L'/', hostStart);
    if (slash == std::wstring::npos || slash == hostStart)
        return false;
    host = url.substr(hostStart, slash - hostStart);
    path = url.substr(slash + 1);
    return !host.empty();
}

bool CFullTextScraper::ContainsSchema(const std::wstring& text)
{
    const size_t scheme = text.find(L"://");
    if (scheme == std::wstring::npos || scheme == 0)
        return false;
    const auto breaker = std::ranges::find_if(text, BreaksScheme);
    return breaker != text.end() && static_cast<size_t>(breaker - text.begin()) == scheme;
}

bool CFullTextScraper::CombineURL(const std::wstring& base, const std::wstring& link, std::wstring& out)
{
    // Emptied before the inputs are read, so `out` must not be the same string as `base` or
    // `link`. ResolveRelativeUrl keeps a separate one for this reason.
    out.clear();
    const QUrl parsedBase(QString::fromStdWString(base), QUrl::StrictMode);
    if (!parsedBase.isValid() || parsedBase.isRelative())
        return false;
    QUrl relative(QString::fromStdWString(link), QUrl::StrictMode);
    // Only a link that doesn't parse as it stands is encoded; one that does is left alone.
    if (!relative.isValid()) {
        std::wstring encoded = link;
        LinkText::PercentEncode(encoded);
        relative = QUrl(QString::fromStdWString(encoded), QUrl::StrictMode);
        if (!relative.isValid())
            return false;
    }
    out = parsedBase.resolved(relative).toString(QUrl::FullyEncoded).toStdWString();
    return !out.empty();
}

void CFullTextScraper::AdjustBaseUrl(std::wstring& base, const PageText& page)
{
    base = page.baseAddress(base, [&](std::wstring& own) {
        const LinkElementTags head{"head", {}, false};
        // `resolve` must be false here: resolving a link calls AdjustBaseUrl, which would lead
        // back to this search without end. The page's own base is therefore accepted only if it is
        // absolute, the single one found, and inside the head.
        return FindUniqueTagAttrib(page, FullTextUrl(base, base, false, false), "base", "href",
                                   {{"base", false}}, {head}, own, false) &&
               ContainsSchema(own);
    });
}

bool CFullTextScraper::ResolveRelativeUrl(std::wstring& link, const std::wstring& base, const PageText& page)
{
    // An absolute link returns at once, and the page isn't searched for its base.
    if (ContainsSchema(link))
        return true;
    std::wstring adjusted = base;
    AdjustBaseUrl(adjusted, page);
    std::wstring out;
    if (!CombineURL(adjusted, link, out) || !ContainsSchema(out))
        return false;
    // Replaced only on success, so a link that can't be resolved stays as it came in.
    link = std::move(out);
    return true;
}

bool CFullTextScraper::ResolveScrapedUrl(std::wstring& link, const std::wstring& base, const PageText& page)
{
    // Comes first, because an address in HTML writes "&" as "&amp;": "/x?a=1&amp;b=2" must be
    // "/x?a=1&b=2" before it is combined with the base. The decoding stays in `link` even if
    // resolving then fails.
    DecodeHtmlEntities(link);
    return ResolveRelativeUrl(link, base, page);
}

bool CFullTextScraper::DecodeHtmlEntities(std::wstring& text)
{
    // Distances from "&" to ";": "&lt;" has 3 and "&#x2019;" has 7. The lower bound also means
    // that the name has at least two characters, so name[0] and name[1] exist.
    constexpr size_t kShortest = 3, kLongest = 7;
    bool changed = false;
    // Goes on after the character just written, so nothing is decoded twice: "&amp;lt;" becomes
    // "&lt;" and stays so.
    for (size_t amp = text.find(L'&'); amp != std::wstring::npos; amp = text.find(L'&', amp + 1)) {
        const size_t semicolon = text.find(L';', amp + 1);
        // With no semicolon after this "&", there is none after a later one either.
        if (semicolon == std::wstring::npos)
            break;
        if (semicolon - amp < kShortest || semicolon - amp > kLongest)
            continue;
        const std::wstring name = text.substr(amp + 1, semicolon - amp - 1);
        long code = -1;
        if (name == L"amp")
            code = L'&';
        else if (name == L"gt")
            code = L'>';
        else if (name == L"lt")
            code = L'<';
        else if (name == L"quot")
            code = L'"';
        else if (name == L"apos")
            code = L'\'';
        else if (name[0] == L'#' && name.size() >= 3 && (name[1] == L'x' || name[1] == L'X') &&
                 std::all_of(name.begin() + 2, name.end(), [](wchar_t c) { return std::iswxdigit(c); }))
            code = std::wcstol(name.c_str() + 2, nullptr, 16);
        else if (name[0] == L'#' && name.size() >= 2 &&
                 std::all_of(name.begin() + 1, name.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
            code = std::wcstol(name.c_str() + 1, nullptr, 10);
        // A name not listed above, such as "nbsp", and a number of 0 are left in the text as they
        // are.
        if (code <= 0)
            continue;
        text.replace(amp, semicolon - amp + 1, 1, static_cast<wchar_t>(code));
        changed = true;
    }
    return changed;
}

void CFullTextScraper::TrimWhiteSpace(std::wstring& text)
{
    const auto first = std::ranges::find_if_not(text, [](wchar_t c) { return IsBlank(c); });
    text.erase(text.begin(), first);
    while (!text.empty() && IsBlank(text.back()))
        text.pop_back();
}

// Tests the tags from index `first` on, each by a plain search of the text, so the caller has to
// pay for the reading beforehand. An empty list passes.
bool CFullTextScraper::MatchesSigTags(const std::string& text, const Tags& tags, size_t from, size_t to,
                                      size_t first)
{
    // Allows npos to stand for the end of the text.
    to = std::min(to, text.size());
    for (size_t i = first; i < tags.size(); ++i) {
        const size_t at = text.find(tags[i].text, from);
        const bool present = at != npos && at + tags[i].text.size() <= to;
        if (present == tags[i].exclude)
            return false;
    }
    return true;
}

// Each container is judged by the nearest start tag of its name before the position. It surrounds
// the position if that tag ends before it and the first closing tag after the start tag comes
// later.
bool CFullTextScraper::MatchesContainerElements(const PageText& page, const Containers& containers,
                                                size_t position)
{
    // Each occurrence of an anchor asks again about the elements around it: they are looked up among the
    // page's occurrences of their tags, where searching the page would read it again for each.
    for (const LinkElementTags& container : containers) {
        const std::string open = "<" + container.name;
        size_t start = npos;
        bool selfClosing = false;
        // What follows the name is part of each form, so that "<a" doesn't find "<abbr". The
        // latest of the three is the nearest start tag.
        for (const std::string& form : {open + " ", open + ">", open + "/>"}) {
            const size_t at = LastAtOrBefore(page.occurrences(form), position);
            if (at != npos && (start == npos || at > start)) {
                start = at;
                selfClosing = form.ends_with("/>");
            }
        }
        bool present = false;
        // A start tag written as "/>" encloses nothing, so the container counts as absent.
        if (start != npos && !selfClosing) {
            const size_t nameEnd = start + open.size();
            const size_t close = FirstAtOrAfter(page.occurrences(">"), nameEnd);
            const size_t closing =
                close == npos ? npos : FirstAtOrAfter(page.occurrences("</" + container.name + ">"), close);
            // The container's tags are looked for in its start tag only, and its own containers
            // must surround its start, not just the position asked about.
            present = close != npos && close < position && closing != npos && closing > position &&
                      TagsWithin(page, container.tags.tags, nameEnd, close) &&
                      MatchesContainerElements(page, container.tags.containers, start);
        }
        // A wanted container that is absent and an excluding one that is present both fail.
        if (present == container.exclude)
            return false;
    }
    return true;
}

bool CFullTextScraper::GetAttributeFromTagAndSigs(const PageText& page, const std::wstring& base,
                                                  const std::string& element, const std::string& attribute,
                                                  const Tags& tags, const Containers& containers,
                                                  std::wstring& value, size_t& position, bool resolve)
{
    value.clear();
    // The first tag is the anchor that the search jumps to, so it must be there and can't be an
    // excluding one.
    if (tags.empty() || tags.front().exclude)
        return false;
    const std::string& text = page.text();
    const std::string& anchor = tags.front().text;
    const size_t start = position;
    // Set to the end in advance, so that a failure past this point also ends the loops of the
    // callers.
    position = text.size();
    TagSearch search(page, element);
    size_t tried = npos;
    // What is read on the way to each occurrence, and the tests of its element.
    const size_t cost = PageText::kTestCost * (1 + tags.size() + containers.size());
    size_t read = start;
    for (size_t at = text.find(anchor, start);; at = text.find(anchor, at + 1)) {
        const size_t reached = at == npos ? text.size() : at;
        // Pays for the stretch since the last occurrence plus a fixed cost for the tests, and for
        // the rest of the page when there is no further one. The min keeps the difference from
        // wrapping when the start lies beyond the text.
        if (!page.spend(reached - std::min(read, reached) + cost) || at == npos)
            return false;
        read = reached;
        if (at == 0)
            continue;
        const size_t open = EnclosingTagStart(page, search, at);
        // Every occurrence in one tag ends as the first did.
        if (open == npos || open == tried)
            continue;
        tried = open;
        // The name must be followed by a blank: "<a href" fits the element "a", while "<abbr" and
        // "<a>" don't. The length is tested before the character after the name is read.
        if (text.compare(open + 1, element.size(), element) != 0 ||
            open + 1 + element.size() >= text.size() || !IsBlank(text[open + 1 + element.size()]))
            continue;
        const size_t attributes = open + 1 + element.size();
        const size_t tagEnd = StartTagEnd(search, open);
        if (tagEnd == npos)
            continue;
        size_t extent = tagEnd + 1;
        if (!IsEmptyElement(element) && text[tagEnd - 1] != '/') {
            const size_t close = search.closing.from(tagEnd + 1);
            if (close == npos)
                continue;
            // The 3 stands for "</" and ">": for the element "a" with its closing tag at 40, the
            // extent ends at 44, just past that tag.
            extent = close + element.size() + 3;
        }
        // The search begins again after each link found, so a further tag is looked up among its occurrences,
        // where searching for one that isn't there would read the rest of the page for each link.
        if (!TagsWithin(page, std::span(tags).subspan(1), open, extent) ||
            !MatchesContainerElements(page, containers, open))
            continue;
        // Tests that ran out of searching found nothing, which an excluding one would take as passing.
        if (page.spent())
            return false;

        const std::string name = attribute + "=";
        const std::string_view area = std::string_view(text).substr(attributes, tagEnd - attributes);
        size_t found = area.find(name);
        // A blank must stand before the name, or "href=" would be found inside "data-href=". The
        // area begins with the blank after the element's name, so the first attribute has one too.
        while (found != npos && (found == 0 || !IsBlank(area[found - 1])))
            found = area.find(name, found + 1);
        if (found == npos)
            continue;
        const size_t valueStart = attributes + found + name.size();
        size_t from = valueStart, to = valueStart;
        if (const char quote = text[valueStart]; quote == '"' || quote == '\'') {
            from = valueStart + 1;
            const size_t end = std::string_view(text).substr(from, tagEnd - from).find(quote);
            // A quote that isn't closed within the tag gives an empty value, and the search goes
            // on with the next occurrence.
            to = end == npos ? from : from + end;
        } else {
            // A value without quotes ends at the first blank or at the end of the tag.
            while (to < tagEnd && !IsBlank(text[to]))
                ++to;
        }
        // Copied from the page as it came, so that the link keeps its capitals, quoted or not.
        std::wstring candidate = page.decode(from, to - from);
        TrimWhiteSpace(candidate);
        if (candidate.empty())
            continue;
        // A link that can't be made absolute is passed over, and the search goes on to the next
        // element.
        if (resolve && !ResolveScrapedUrl(candidate, base, page))
            continue;
        value = std::move(candidate);
        position = extent; // Just after the element.
        return true;
    }
}

// Collects one link for each element that passes, since every round starts after the element
// before it.
bool CFullTextScraper::FindTagAttribLinks(const PageText& page, const FullTextUrl& pageUrl,
                                          const std::string& element, const std::string& attribute,
                                          const Tags& tags, const Containers& containers,
                                          FullTextUrlList& links, bool permitMultiple, bool resolve)
{
    links.Clear();
    size_t position = 0;
    std::wstring value;
    while (position < page.text().size() &&
           GetAttributeFromTagAndSigs(page, pageUrl.m_strUrl, element, attribute, tags, containers, value,
                                      position, resolve)) {
        LinkText::AddLinkToList(value, pageUrl, links);
        // Unless several are permitted, a second entry in the list makes the result ambiguous, and
        // none is returned.
        if (!permitMultiple && links.size() > 1) {
            links.Clear();
            break;
        }
        if (links.size() >= kMostLinksOfAPage)
            break;
    }
    return !links.empty();
}

// Collects with several links permitted and then asks for exactly one, so a page without a link
// and one with two both fail.
bool CFullTextScraper::FindUniqueTagAttrib(const PageText& page, const FullTextUrl& pageUrl,
                                           const std::string& element, const std::string& attribute,
                                           const Tags& tags, const Containers& containers,
                                           std::wstring& value, bool resolve)
{
    value.clear();
    FullTextUrlList links;
    if (!FindTagAttribLinks(page, pageUrl, element, attribute, tags, containers, links, true, resolve) ||
        links.size() != 1)
        return false;
    value = links.links().front().m_strUrl;
    return true;
}

bool CFullTextScraper::GetAttributePairFromTagAndSigs(const PageText& page, const std::string& element,
                                                      const std::string& first, const std::string& second,
                                                      const Tags& tags, std::wstring& firstValue,
                                                      std::wstring& secondValue, size_t& position)
{
    secondValue.clear();
    size_t after = position;
    // Leaves `after` at the end of the element found, which the code below uses to recognize the
    // same element again. Both values come unresolved, with their entities still in them.
    if (!GetAttributeFromTagAndSigs(page, {}, element, first, tags, {}, firstValue, after, false)) {
        // npos lies beyond any form's end, so a caller that compares positions stops as well.
        position = npos;
        firstValue.clear();
        return false;
    }
    // The second value comes from the same element; one without it has none, rather than a later one's, which
    // isn't looked for.
    size_t own =
        LastAtOrBefore(page.occurrences("<" + element + " "), std::min(after, page.text().size()) - 1);
    std::wstring candidate;
    // A lookup among the occurrences shows first whether the second attribute stands before the
    // element's end; the costlier search runs only then. Its result counts only if it ended at the
    // same place, thus in the same element.
    if (own != npos && FirstAtOrAfter(page.occurrences(second + "="), own) < after &&
        GetAttributeFromTagAndSigs(page, {}, element, second, {{second + "=", false}}, {}, candidate, own,
                                   false) &&
        own == after)
        secondValue = std::move(candidate);
    position = after;
    return true;
}

// Makes the address that submitting a form by GET would ask for. An element that matches the tags
// points to the form around it, whose action and named inputs are then joined.
bool CFullTextScraper::GetUrlsForForms(const PageText& page, const FullTextUrl& pageUrl,
                                       const std::string& element, const std::string& attribute,
                                       const Tags& tags, FullTextUrlList& links, size_t most)
{
    links.Clear();
    const std::string& text = page.text();
    size_t position = 0;
    size_t lastForm = npos;
    std::wstring value;
    while (links.size() < most && position < text.size() &&
           GetAttributeFromTagAndSigs(page, pageUrl.m_strUrl, element, attribute, tags, {}, value, position,
                                      false)) {
        const size_t match = position - 1; // The end of the element found.
        // The form's start and end are looked up among the page's, and each form's link is made once, where
        // each element found would otherwise read its form, or the page back to its start, again.
        const size_t form = LastAtOrBefore(page.occurrences("<form"), match);
        // exchange stores this form and returns the previous one, so several matching elements in
        // a row in one form give one link.
        if (form == npos || form == std::exchange(lastForm, form))
            continue;
        const size_t formEnd = FirstAtOrAfter(page.occurrences("</form>"), form);
        // The nearest form before the element has already ended, so the element stands outside it.
        if (formEnd == npos || match >= formEnd)
            continue;
        size_t from = form;
        std::wstring action;
        if (!GetAttributeFromTagAndSigs(page, pageUrl.m_strUrl, "form", "action", {{"action", false}}, {},
                                        action, from, true))
            continue;
        std::wstring link = action;
        bool firstPair = true;
        size_t inputs = form;
        std::wstring name, inputValue;
        // Inputs are read in page order from the form's start; the first that ends past the form's
        // end stops the loop and isn't used.
        while (GetAttributePairFromTagAndSigs(page, "input", "name", "value", {{"name", false}}, name,
                                              inputValue, inputs) &&
               inputs < formEnd) {
            TrimWhiteSpace(name);
            TrimWhiteSpace(inputValue);
            // An input without a name or a value, such as an empty text box, adds nothing.
            if (name.empty() || inputValue.empty())
                continue;
            link += (firstPair ? L"?" : L"&") + name + L"=" + inputValue;
            firstPair = false;
        }
        LinkText::AddLinkToList(LinkText::NormalizeFormLink(link), pageUrl, links);
    }
    return !links.empty();
}

// Cuts a link out by the texts around it. `startOffset` counts from the beginning of the start
// text and `endOffset` back from the end of the end text, so two zeros keep both texts in the
// link.
bool CFullTextScraper::GetUrlFromDelimitingStrings(const PageText& page, const std::wstring& base,
                                                   const std::string& start, int startOffset,
                                                   const std::string& end, int endOffset, std::wstring& value,
                                                   size_t& position)
{
    value.clear();
    const std::string& text = page.text();
    for (size_t s = text.find(start, position); s != npos && page.spend(PageText::kTestCost);
         s = text.find(start, s + 1)) {
        const size_t after = s + start.size();
        // With no end text the range closes right after the start text, and the offsets alone
        // decide what is cut.
        const size_t e = end.empty() ? after : FirstAtOrAfter(page.occurrences(end), after);
        // No end text after this start means none after a later one.
        if (e == npos)
            break;
        // The start text nearest the end delimits the link: a range that holds another is running text, and
        // trying each such range of a page of many starts would read the page again for each.
        if (!start.empty() && FirstAtOrAfter(page.occurrences(start), s + 1) < e)
            continue;
        // With a start text of 5 characters at 100, an offset of 5, a one-character end text at
        // 130 and an end offset of 1, the link runs from 105 to 130, just what stands between the
        // two. The sums are signed, so that an offset leading before the page shows up as
        // negative.
        const auto from = static_cast<long>(s) + startOffset;
        const auto to = static_cast<long>(e + end.size()) - endOffset;
        if (from < 0 || to <= from || static_cast<size_t>(to) > text.size())
            continue;
        std::wstring link = page.decode(static_cast<size_t>(from), static_cast<size_t>(to - from));
        if (!ResolveScrapedUrl(link, base, page))
            continue;
        value = std::move(link);
        // The next search begins where this link ended, so repeated calls move through the page.
        position = static_cast<size_t>(to);
        return true;
    }
    // Tells the caller's loop that nothing is left.
    position = text.size();
    return false;
}

bool CFullTextScraper::FindUniqueDelimitedString(const PageText& page, const std::wstring& base,
                                                 const Tags& tags, const std::string& start, int startOffset,
                                                 const std::string& end, int endOffset, std::wstring& value)
{
    value.clear();
    // Each tag may cost a reading of the whole page, so that much is paid before the first is
    // tested. The tags are looked for anywhere in the page, not near the link.
    if (!page.spend(page.text().size() * tags.size()) || !MatchesSigTags(page.text(), tags, 0, npos, 0))
        return false;
    size_t position = 0;
    std::wstring found;
    while (position < page.text().size() &&
           GetUrlFromDelimitingStrings(page, base, start, startOffset, end, endOffset, found, position)) {
        // The same link found again is fine; a different one makes the answer ambiguous, and there
        // is none.
        if (!value.empty() && found != value) {
            value.clear();
            return false;
        }
        value = found;
    }
    return !value.empty();
}

bool CFullTextScraper::GetAllUrlsBetweenTags(const PageText& page, const FullTextUrl& pageUrl,
                                             const std::string& start, const std::string& end,
                                             const std::string& element, const std::string& attribute,
                                             FullTextUrlList& links)
{
    links.Clear();
    const std::string& text = page.text();
    // The start text must occur exactly once and not at the very beginning of the page, and the
    // end text exactly once after it; otherwise the range isn't clear and there are no links.
    const size_t s = text.find(start);
    if (s == npos || s == 0 || text.find(start, s + 1) != npos)
        return false;
    const size_t e = text.find(end, s + start.size());
    if (e == npos || text.find(end, e + 1) != npos)
        return false;
    size_t position = s;
    std::wstring value;
    // The attribute's name serves as the anchor, so every element of this kind that has the
    // attribute is a candidate. The position is compared after each find: the first element that
    // ends beyond the end text stops the loop, and its link isn't added.
    while (links.size() < kMostLinksOfAPage &&
           GetAttributeFromTagAndSigs(page, pageUrl.m_strUrl, element, attribute, {{attribute, false}}, {},
                                      value, position, true) &&
           position <= e)
        LinkText::AddLinkToList(value, pageUrl, links);
    return !links.empty();
}
