#pragma once

#include "desktop/pdf/annotations/PdfNote.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The notes of a PDF file, read and written with their appearance, so that every reader shows them. Other
// annotations, and notes that were not changed, stay in the file as they were.
namespace AnnotationFile {

// Where a note stands in the file: its object and generation numbers.
struct Source {
    int object = 0;
    int generation = 0;
};

struct PageInfo {
    QRectF mediaBox;
    QRectF cropBox;
    int rotation = 0;
};

struct ReadNote {
    std::shared_ptr<PdfNote> note;
    Source source;
};

struct Contents {
    std::vector<PageInfo> pages;
    std::vector<std::vector<ReadNote>> notes; // by page
};

// Throws std::exception for a file that can't be read as a PDF.
Contents read(const QString& path);
Contents readBytes(std::string_view bytes);

// A note as it is to stand in the file: untouched when it still has its source and no change.
struct WrittenNote {
    const PdfNote* note = nullptr;
    std::optional<Source> untouchedSource;
};

struct WriteResult {
    bool ok = false;
    QString error;
    // The source of each written note, in the new file, in the order they were given (page by page).
    std::vector<Source> sources;
    // The new file.
    std::string bytes;
};

// The file with the notes of each page in place of those it has: notes of the file that aren't given as
// untouched are removed.
WriteResult write(const QString& path, const std::vector<std::vector<WrittenNote>>& pages);
WriteResult writeBytes(std::string_view bytes, const std::vector<std::vector<WrittenNote>>& pages);

// A PDF of one page of the file, cut to the box (in the page's space) and turned by the degrees given, with
// the notes given in place of the page's own and its other annotations as they draw; empty where the file
// can't be read.
std::string regionBytes(std::string_view bytes, int page, const QRectF& box, int rotation,
                        const std::vector<const PdfNote*>& notes);

// The content stream that draws a note in page space, and what it uses.
QByteArray appearanceStream(const PdfNote& note);

} // namespace AnnotationFile
