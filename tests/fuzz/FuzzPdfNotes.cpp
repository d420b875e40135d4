/*
 * Reads the notes of an arbitrary PDF, has each one work out its shape and appearance, and writes
 * them all back into the same bytes. The new file must have as many pages, with the same kinds of
 * notes in the same order.
 */
#include "desktop/pdf/annotations/AnnotationFile.h"
#include "fuzz/FuzzTargets.h"

#include <cmath>

namespace Fuzz {

void PdfNotes(std::string_view bytes)
{
    AnnotationFile::Contents contents;
    try {
        contents = AnnotationFile::readBytes(bytes);
    } catch (const std::exception&) {
        return; // not a PDF that can be read
    }
    // These lists hold plain pointers to notes that contents owns, so contents must stay until
    // writeBytes is done.
    std::vector<std::vector<AnnotationFile::WrittenNote>> pages(contents.pages.size());
    std::vector<std::vector<NoteKind>> kinds(contents.pages.size());
    for (std::size_t page = 0; page < contents.notes.size(); ++page) {
        for (const AnnotationFile::ReadNote& read : contents.notes[page]) {
            const QRectF bounds = read.note->bounds();
            Check(std::isfinite(bounds.x()) && std::isfinite(bounds.width()) && bounds.width() >= 0 &&
                      bounds.height() >= 0,
                  "a note has bounds that aren't a rectangle");
            // The results of these three calls are dropped: they only have to cope with whatever
            // the note holds.
            AnnotationFile::appearanceStream(*read.note);
            read.note->lineRects();
            read.note->displayRect();
            // Written again as ours, every one.
            pages[page].push_back({read.note.get(), std::nullopt});
            kinds[page].push_back(read.note->kind());
        }
    }
    const AnnotationFile::WriteResult written = AnnotationFile::writeBytes(bytes, pages);
    if (!written.ok)
        return; // qpdf can refuse to write what it could read, such as a broken stream
    const AnnotationFile::Contents again = AnnotationFile::readBytes(written.bytes);
    // Compared first, because the loop below takes its page numbers from the first reading and
    // uses them on the second.
    Check(again.notes.size() == kinds.size(), "the written file has other pages");
    for (std::size_t page = 0; page < kinds.size(); ++page) {
        std::vector<NoteKind> found;
        for (const AnnotationFile::ReadNote& read : again.notes[page])
            found.push_back(read.note->kind());
        Check(found == kinds[page], "the written file has other notes");
    }
}

} // namespace Fuzz
