#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Engine {
class Manuscript;
}

// Readers of foreign bytes, each fed whatever bytes it is given. A reader may refuse them in the way that it
// documents; anything else (a crash, a sanitizer's report, another exception, a result that its own reader
// can't read back) is a fault.
namespace Fuzz {

// For a fuzzing program, before the first input: a home of its own and the application object.
void SetUp();

// The first byte chooses the filter and the translation; the rest is the text.
void ImportFilter(std::string_view bytes);
// Tab-delimited text.
void ImportTable(std::string_view bytes);
void ImportXml(std::string_view bytes);
// The first byte chooses the translation; the rest is the file whose format import detects.
void FormatDetection(std::string_view bytes);
// The first byte chooses the protocol and the kind of reply, the rest is the reply's body, or the record as
// a Z39.50 server sends it.
void RemoteReply(std::string_view bytes);
// A file of terms to import into a term list.
void TermFile(std::string_view bytes);
void StyleFile(std::string_view bytes);
// A saved search's file.
void SavedSearch(std::string_view bytes);
// The stored query of a smart group.
void SmartGroup(std::string_view bytes);
void ZipArchive(std::string_view bytes);
// Parts of a package, each "name\n" and its bytes, separated by a NUL byte.
void DocxPackage(std::string_view bytes);
void RtfScan(std::string_view bytes);
// The content.xml of an OpenDocument text.
void OdtScan(std::string_view bytes);
// A PDF's XMP metadata, a NUL byte and the text of its first page, where its DOIs are looked for.
void PdfText(std::string_view bytes);
// A PDF whose notes are read, drawn and written back.
void PdfNotes(std::string_view bytes);
// A PDF as the view opens it: its pages' boxes and turns, and their text with a box for each character.
void PdfPages(std::string_view bytes);
// The first byte chooses which field is read.
void CitationField(std::string_view bytes);
// The body of a frame, after its length.
void EventFrame(std::string_view bytes);
// The first byte tells a reply with attachments from one without, and whether the download was listed at a
// length (its six high bits, 64 bytes each); the rest is the reply as it arrives, HTTP and MIME framing and
// all.
void SyncReply(std::string_view bytes);
// An update feed, whose entries the update check offers.
void UpdateFeed(std::string_view bytes);
// A property list, as a record file or a settings file holds one.
void PropertyList(std::string_view bytes);

// A fault that isn't a crash. No reader throws it, so it ends a fuzzing program as a crash would.
struct Fault : std::logic_error {
    using std::logic_error::logic_error;
};

inline void Fail(const std::string& what)
{
    throw Fault(what);
}

// Whether the record XML reads without an error.
bool ReadsBack(std::string_view recordXml);

// Reads a manuscript, which may be refused as no such document, formats its temporary citations, adds a
// bibliography and reads the formatted copy again.
void FormatManuscript(std::string_view bytes,
                      const std::function<std::unique_ptr<Engine::Manuscript>(std::string_view)>& read);

inline void Check(bool condition, const std::string& what)
{
    if (!condition)
        Fail(what);
}

} // namespace Fuzz
