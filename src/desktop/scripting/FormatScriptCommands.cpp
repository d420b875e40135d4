/*
 * Answers the script commands that give references out as text: temporary citations, RTF, XML,
 * bibliographies and formatted manuscripts. Most take the records that the call names, and written
 * streams those in the wanted format to the answer. A bibliography goes to a file or the clipboard
 * instead and answers with nothing, while a manuscript is formatted by the engine through
 * CAEFormatterCallback, which collects the citations on the way.
 */
#include "desktop/scripting/CAEFormatterCallback.h"
#include "desktop/scripting/ScriptCall.h"
#include "desktop/shell/features/IStyleProvider.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/StatusError.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/RecordListOutput.h"
#include "services/IManuscriptScanService.h"
#include "services/IRecordListExtension.h"
#include "widgets/styledtext/RecordedMimeData.h"

#include <QJsonArray>

namespace {

using OVServices::IRecordList;
using PrintStream::OutputFormat;

// Why the output is not whole has been reported.
void requireWritten(bool written)
{
    if (!written)
        throw StatusError(Status::Cancelled);
}

ScriptAnswer QMUnformatedRecordFromID(const ScriptCall& call)
{
    std::string text;
    // No records give an empty text, without the engine being asked.
    if (const auto records = call.directRecords(); records->GetCount() > 0)
        ThrowOnError(GetRecordListExtension()->GetTemporaryCitations(*records, text));
    return ToQString(text);
}

ScriptAnswer written(const ScriptCall& call, const IRecordList& records, OutputFormat format)
{
    return TextAnswer([&](std::ostream& out) { return SaveRecordList(records, format, out); },
                      call.answerFile());
}

ScriptAnswer QMFormatedRecordFromID(const ScriptCall& call)
{
    const auto records = call.directRecords();
    // No records give an empty text here, where export answers with a null value.
    return records->GetCount() > 0 ? written(call, *records, OutputFormat::Rtf) : "";
}

ScriptAnswer QMExportCommand(const ScriptCall& call)
{
    const auto records = call.directRecords();
    return records->GetCount() > 0 ? written(call, *records, OutputFormat::RecordXml) : QJsonValue();
}

ScriptAnswer handleExportScriptCommand(const ScriptCall& call)
{
    ScriptCall::RecordList all;
    // Takes the whole library, whatever its window shows or has selected.
    ThrowOnError(call.library("document").getDatabase()->GetAllRecords(all));
    return written(call, *all, OutputFormat::RecordXml);
}

ScriptAnswer QMFormatBibliographyCommand(const ScriptCall& call)
{
    const auto records = call.directRecords();
    // Checked before the records are counted, so that a misspelt style is reported even when there
    // is nothing to format.
    if (call.has("style") &&
        !Providers::application().find<IStyleProvider>()->ValidateStyle(call.text("style")))
        throw ScriptError("There is no output style \"%1\". The command styles lists those there are.",
                          call.text("style"));
    // A search that found nothing doesn't empty the file or the clipboard.
    if (records->GetCount() == 0)
        return {};
    const RecordListOptions options{Common::UTF8ToWide(call.text("style"))};
    if (call.has("file")) {
        requireWritten(SaveRecordList(*records, OutputFormat::Rtf, call.path(call.text("file")), options));
        return {};
    }
    // Formatted once, as Copy Formatted does, and written in each type as it is pasted.
    CPrintRecordListDataSource source(*records, options);
    PutOnClipboard(std::make_unique<RecordedMimeData>(source, QStringList{"text/plain", "text/rtf"}));
    return {};
}

ScriptAnswer QMFormatManuscriptCommand(const ScriptCall& call)
{
    // The manuscript command takes no style of its own; the current one applies.
    const std::string style = Providers::application().find<IStyleProvider>()->GetCurrentStyle();
    QJsonArray answer;
    // The callback lives only inside this function, so its citations are copied out before it
    // returns. The whole document is appended after them: a manuscript with 2 citations answers
    // with 3 texts, the last being the manuscript.
    const std::string document = WriteRtf([&](PrintStream::IStream& stream) {
        const auto callback = CreateInstance<CAEFormatterCallback>(stream);
        // A failure is thrown out through WriteRtf, so the script gets no half-formatted
        // manuscript.
        ThrowOnError(GetManuscriptScanService()->FormatManuscript(call.direct(), style, *callback));
        for (const std::string& citation : callback->citations())
            answer.append(ToQString(citation));
    });
    answer.append(ToQString(document));
    return answer;
}

} // namespace

ScriptCommands FormatScriptCommands()
{
    return {
        {"temporary-citations", QMUnformatedRecordFromID},
        {"formatted", QMFormatedRecordFromID},
        {"export", QMExportCommand},
        {"bibliography", QMFormatBibliographyCommand},
        {"manuscript", QMFormatManuscriptCommand},
        {"library-export", handleExportScriptCommand},
    };
}
