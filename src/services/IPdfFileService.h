#pragma once

#include "services/IBase.h"
#include "services/Status.h"

#include <string>
#include <string_view>
#include <vector>

namespace Quillmark {

// An open PDF file.
class IPdfFile : public Orvane::IBase {
public:
    // The document's own: those of its metadata, or else those on its first page before any bibliography.
    virtual Status GetDois(std::vector<std::string>& dois) const = 0;
    // The text of each page, followed by each of its notes. Every item is one line.
    virtual Status GetTextItems(std::vector<std::string>& items) const = 0;
};

// Unlike other services it may be called on any thread.
class IPdfFileService : public Orvane::IBase {
public:
    // ConversionError for what is no PDF; FileAccessDenied when it needs a password.
    virtual Status OpenPdf(std::string_view path, CBasePtr<IPdfFile>& file) const = 0;
};

// Gets the engine the searchable text of an attached PDF. BindEngine registers its factory; a task is
// made on the main thread and then used on a worker.
class IParsePDFTask : public Orvane::IBase {
public:
    // False, with `items` untouched, when the file can't be read.
    virtual bool ParsePDF(std::string_view path, std::vector<std::string>& items) = 0;
};

} // namespace Quillmark
