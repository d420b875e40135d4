#pragma once

#include "foundation/files/CPath.h"
#include "foundation/streams/PrintStream.h"

#include <iosfwd>
#include <memory>

class CStyledString;

// Runs a data source to its end. False when it declined to begin.
bool DoFileStream(PrintStream::IDataSource& source, PrintStream::IStream& stream);

// A writer of the format into the caller's byte stream, whose state the caller checks afterwards. `file`,
// when given, is the descriptor of the file that `out` writes at its end, into which a writer may copy what
// it has set aside once `out` is flushed.
std::unique_ptr<PrintStream::IStream> MakeFormatWriter(PrintStream::OutputFormat format, std::ostream& out,
                                                       int file = -1);

// These two answer false when the output is not whole, and have then told the user why unless the source
// declined. A StatusError passes on to the caller.

// Into the caller's byte stream.
[[nodiscard]] bool PrintToFile(PrintStream::IDataSource& source, PrintStream::OutputFormat format,
                               std::ostream& out);
// Into a file, which is replaced only when all went well.
[[nodiscard]] bool PrintToStream(PrintStream::IDataSource& source, PrintStream::OutputFormat format,
                                 const CPath& path);

// One-inch margins and the user's display font: the page of every list of references.
PrintStream::PageLayout ReferenceListPageLayout();

void WriteStyledText(PrintStream::IStream& stream, const CStyledString& text);
