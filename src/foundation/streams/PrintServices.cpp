/*
 * Runs a data source through the writer of a chosen file format, into a byte stream or a file.
 * PrintToFile and PrintToStream both go through print, which puts a ThreadedStream between the
 * source and the writer that MakeFormatWriter picks, and lets DoFileStream drive the source.
 * Failures travel as exceptions up to reportingExceptions, which turns them into a message and
 * false.
 */
#include "foundation/streams/PrintServices.h"

#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/prefs/DisplayFont.h"
#include "foundation/streams/CHTMLStream.h"
#include "foundation/streams/CRTFStream.h"
#include "foundation/streams/TextStreams.h"
#include "foundation/streams/ThreadedStream.h"
#include "foundation/strings/LocalString.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sstream>

using namespace PrintStream;

namespace {

template <class... Arguments>
std::runtime_error failure(std::string_view key, const Arguments&... arguments)
{
    return std::runtime_error(Common::ToUTF8(wLocalString(key, arguments...)));
}

bool print(IDataSource& source, OutputFormat format, std::ostream& out, int file = -1)
{
    // The block below ends the thread first and the writer after it, so neither can still write to
    // out when it is flushed and checked.
    bool began = false;
    {
        const auto writer = MakeFormatWriter(format, out, file);
        // The file format is written while the source makes the next text.
        ThreadedStream stream(*writer);
        began = DoFileStream(source, stream);
    }
    // A stream that failed earlier stays failed, so this one test also catches writes that went
    // wrong on the thread.
    if (!out.flush())
        throw failure("The output could not be written.");
    return began;
}

bool reportingExceptions(const std::function<bool()>& action)
{
    try {
        return action();
    } catch (const StatusError&) {
        throw;
    } catch (const std::exception& exception) {
        ReportException(exception.what());
        return false;
    }
}

} // namespace

// Only the RTF writers are given the descriptor. RecordXml has no writer here and ends in the
// exception.
std::unique_ptr<IStream> MakeFormatWriter(OutputFormat format, std::ostream& out, int file)
{
    switch (format) {
    case OutputFormat::Rtf:
        return std::make_unique<CRTFStream>(out, CRTFStream::UnicodeEncoding::Escapes, file);
    case OutputFormat::RtfUtf8:
        return std::make_unique<CRTFStream>(out, CRTFStream::UnicodeEncoding::Utf8, file);
    case OutputFormat::Html: return std::make_unique<CHTMLStream>(out);
    case OutputFormat::Latin1Text: return std::make_unique<CTextStream>(out);
    case OutputFormat::Utf8Text: return std::make_unique<CUTF8Stream>(out);
    case OutputFormat::WideText: return std::make_unique<CUTF16Stream>(out);
    case OutputFormat::Utf8TextWithMark: return std::make_unique<CUTF8TagStream>(out);
    default: throw failure("The output can't be written in this format.");
    }
}

bool DoFileStream(IDataSource& source, IStream& stream)
{
    if (!source.Begin(stream))
        return false;
    // The condition does the work, one step a turn, until the source reports its last.
    while (source.DoNext(stream)) {
    }
    return true;
}

bool PrintToFile(IDataSource& source, OutputFormat format, std::ostream& out)
{
    return reportingExceptions([&] { return print(source, format, out); });
}

bool PrintToStream(IDataSource& source, OutputFormat format, const CPath& path)
{
    return reportingExceptions([&] {
        CFileReplacement file(path);
        // Both checks come before the open below, which creates or empties the file that it names.
        if (!file.refusal().empty())
            throw std::runtime_error(Common::ToUTF8(file.refusal()));
        if (!file.ok())
            throw failure("“%1” could not be written: %2.", path.wide(), file.error());
        // On a descriptor of its own, which a writer may copy into.
        const int descriptor =
            ::open(file.path().native().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (descriptor < 0)
            throw failure("The output could not be written.");
        // The buffer takes over the descriptor and closes it on every way out of this scope.
        __gnu_cxx::stdio_filebuf<char> buffer(descriptor, std::ios::out | std::ios::binary);
        std::ostream out(&buffer);
        if (!print(source, format, out, descriptor))
            return false;
        // print has flushed the stream, so the output is in the file although the descriptor is
        // still open. A source that declined, or an exception, leaves before this commit.
        if (!file.commit())
            throw failure("The output could not be written.");
        return true;
    });
}

PageLayout ReferenceListPageLayout()
{
    return {.leftMargin = kTwipsPerInch,
            .rightMargin = kTwipsPerInch,
            .titlePage = true,
            .defaultFont = Common::Preferences::DisplayTextStyle()};
}

void WriteStyledText(IStream& stream, const CStyledString& text)
{
    // Paragraph settings are left alone, so a caller makes them first, as
    // FormattedParagraphs::writeTo does.
    text.forEachRun([&](std::wstring_view run, const TextStyle& style) {
        stream.SetFont(style);
        stream.Write(run);
    });
}
