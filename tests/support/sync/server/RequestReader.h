#pragma once

#include <QMWebSyncH.h>

#include <string>
#include <string_view>

// Reads a request's document into the values that the runtime would read of it, in the context's memory, for
// the documents that the client writes: elements of the vocabulary without a prefix, each of them at most
// once where it is one, attributes in double quotes, text with the five entities and numeric references to
// characters, and nothing between the elements. The runtime read every character through a call of its own,
// which was half the server's time of a first upload. Anything else is left to the runtime, which refuses
// what is malformed.
class RequestReader {
public:
    RequestReader(soap* context, std::string_view document) : m_context(context), m_rest(document) {}

    // False where the document holds anything that it doesn't read; `message` is then to be read again.
    bool read(QMWebSync::request& message);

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
    // The name attribute of a call, a list, a map or a value, and nothing else.
    bool nameOnly(int count, std::string& name) const;

    soap* m_context;
    std::string_view m_rest;
    // Read into again for each element and value, so that the buffers of one are those of the next: made
    // anew for each, they were a good part of the allocations of a first upload.
    Attribute m_attributes[3];
    std::string m_text;
};
