#pragma once

#include <QMWebSyncH.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Reads a request's document into the values that the runtime would read of it, in the context's memory, for
// the documents that the client writes: elements of the vocabulary without a prefix, each of them at most
// once where it is one, attributes in double quotes, text with the five entities and numeric references to
// characters, and nothing between the elements. The runtime read every character through a call of its own,
// which was half the server's time of a first upload. Anything else is left to the runtime, which refuses
// what is malformed.
class RequestReader {
public:
    // The content of a reference that a call writes, read straight into the JSON that the store keeps it as,
    // with the texts of its titles, in place of the runtime's values: made into values of wide text of their
    // own for each field, and written out as UTF-8 again, a reference's content was most of what the server
    // did for it. The call's list of that content then holds no map.
    struct Content {
        std::string json;
        std::vector<std::string> titles;
    };
    // By the index of the call.
    using Contents = std::map<std::size_t, Content>;

    RequestReader(soap* context, std::string_view document) : m_context(context), m_rest(document) {}

    // False where the document holds anything that it doesn't read; `message` and `contents` are then to be
    // read again.
    bool read(QMWebSync::request& message, Contents& contents);

private:
    struct Attribute {
        std::string_view name;
        std::string value;
    };

    bool skip(std::string_view text);
    // An element's start and its attributes, of which there are at most three, into `m_attributes`; `empty`
    // where it ends there too.
    bool start(std::string_view& tag, int& count, bool& empty);
    bool end(std::string_view tag);
    // Characters up to the next markup, its references replaced, as UTF-8.
    bool text(std::string& into, char until);
    bool reference(std::string& into);
    bool nextIsEnd() const { return m_rest.starts_with("</"); }

    bool fn(QMWebSync::fn& into);
    // A list's or a map's name, values and elements of the other kind, in the order that they come.
    template <typename Other>
    bool contents(std::string_view kind, std::string& name, std::list<QMWebSync::val>*& values,
                  std::vector<Other>*& others, int depth);
    bool element(QMWebSync::list& into, int depth);
    bool element(QMWebSync::map& into, int depth);
    bool val(QMWebSync::val& into);
    // The single map of a reference's content list, up to the list's end, as its JSON; false, where that
    // isn't all that it holds, with nothing read.
    bool content(Content& into);
    bool contentValue(std::string& name);
    // The name attribute of a call, a list, a map or a value, and nothing else.
    bool nameOnly(int count, std::string& name) const;

    soap* m_context;
    std::string_view m_rest;
    // Read into again for each element and value, so that the buffers of one are those of the next: made
    // anew for each, they were a good part of the allocations of a first upload.
    Attribute m_attributes[3];
    std::string m_text, m_name;
    // Of the call being read: its index, whether it writes a reference, and the maps of its list so far.
    std::size_t m_call = 0;
    bool m_writesReference = false;
    int m_maps = 0;
    Contents* m_contents = nullptr;
};
