/*
 * Takes citations, bibliographies and figures out of their fields, either back to temporary
 * citations or to plain text. Both commands first make sure that there is something to convert,
 * then stop formatting, and only then open the undo step and unlink. Unformatting works on the
 * document itself; plain text goes into a copy unless askWhetherToCopy says that none can be made,
 * and the same convertToPlainText serves both cases.
 */
#include "addin/commands/convert/ConvertCommands.h"

#include "addin/commands/Preconditions.h"
#include "addin/commands/background/WTAddinState.h"
#include "addin/document/WTProgress.h"
#include "addin/document/WordApp.h"
#include "addin/document/figures/Figures.h"
#include "addin/messages/Failures.h"
#include "citation/UnformattedSpec.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/CPath.h"

namespace {

enum class Text {
    MasterDocument = 22044,
    CopyWillBeMade = 22045,
    NothingToConvert = 22048,
    SaveFirst = 22049,
    FileMissing = 22050,
    CollectingToUnformat = 22080,
    Unformatting = 22081,
    RemovingBibliographies = 22082,
    CollectingToConvert = 22083,
    ConvertingCitations = 22084,
    ConvertingBibliographies = 22085,
    ConvertingFigures = 22086,
};

// Collected before anything is converted, since unlinking a field takes it out of the collection
// that is walked here. Fields that are no citation are left out.
std::vector<WT::CitationPtr> citationsIn(WT::IDocument& document, const Word::RangePtr& range)
{
    std::vector<WT::CitationPtr> citations;
    for (const Word::FieldPtr& field : range->Fields()->Items()) {
        if (WT::CitationPtr citation = document.GetFieldCitation(field))
            citations.push_back(std::move(citation));
    }
    return citations;
}

// Neither a scan nor the answer to an earlier request may bring the fields back.
void stopFormatting(WT::IDocument& document)
{
    document.settings().SuspendBackgroundScanning();
    document.GetDocState().ResetPendingFormat();
}

// Answers with the title of the button, and ends the command on Cancel.
std::string_view ask(Text question, const std::vector<std::string_view>& buttons)
{
    Alert alert{.text = LoadString(question), .title = theApp.GetAppName()};
    for (const std::string_view button : buttons)
        alert.buttons.push_back(wLocalString(button));
    // The answer is the untranslated title, though the button shows the translated one, so callers
    // compare with the English words they passed. The view stays valid after the vector is gone
    // because callers pass string literals.
    const std::string_view answer = buttons.at(PresentAlert(alert).button);
    if (answer == "Cancel")
        throw CUserException();
    return answer;
}

// True when the conversion is to go into a copy, false when it is to change the document itself.
// Cancel leaves through the exception that ask() throws, so false never means that the user gave
// up.
bool askWhetherToCopy(const Word::DocumentPtr& document)
{
    if (document->IsMasterDocument()) {
        ask(Text::MasterDocument, {"Continue", "Cancel"});
        return false;
    }
    // An empty path means that the document was never saved. "Save" leads to a copy, "Don't Save"
    // to converting in place, and a save that doesn't go through ends the command before anything
    // has changed.
    if (document->Path().empty()) {
        if (ask(Text::SaveFirst, {"Save", "Cancel", "Don't Save"}) != "Save")
            return false;
        if (!document->Save())
            throw CUserException();
        return true;
    }
    // The document has a path, but its file is no longer there, so the user can only go on in
    // place or cancel.
    if (!CPath(document->FullName()).exists()) {
        ask(Text::FileMissing, {"Continue", "Cancel"});
        return false;
    }
    // Nothing is lost by it, so a run from the command line needn't be asked.
    if (gWordApp->IsUserPresent())
        ask(Text::CopyWillBeMade, {"OK", "Cancel"});
    return true;
}

// Formatting is stopped before the first field goes. The citations are gathered into a list of
// their own first, which also gives the meter its number of steps; the bibliographies and figures
// follow within the same undo step.
void convertToPlainText(WT::IDocument& document)
{
    stopFormatting(document);
    const WT::stEdit edit(document, WT::UndoName::ConvertToPlainText);
    const WTProgress::Meter meter;
    WTProgress::Begin(LoadString(Text::CollectingToConvert));
    const std::vector<WT::CitationPtr> citations = document.GetCitations();
    WTProgress::Begin(LoadString(Text::ConvertingCitations), citations.size());
    for (const WT::CitationPtr& citation : citations) {
        citation->Unlink();
        WTProgress::Step();
    }
    WTProgress::Begin(LoadString(Text::ConvertingBibliographies));
    for (WTReferenceListImp& list : document.referenceLists().FindAllReferenceLists())
        list.Unlink();
    WTProgress::Begin(LoadString(Text::ConvertingFigures));
    WTProgress::Step();
    UnlinkFigures(document);
}

} // namespace

void DoUnformatCitations()
{
    const WT::DocumentPtr document = ValidateActiveDocument();
    const WTSuspendBackgroundTasks suspended;
    const WTProgress::Meter meter;
    WTProgress::Begin(LoadString(Text::CollectingToUnformat));

    const Word::RangePtr selected = document->GetSelection()->Range();
    // A selection whose start equals its end is a mere caret and stands for the whole document.
    const bool wholeDocument = selected->Start() == selected->End();
    const std::vector<WT::CitationPtr> citations =
        wholeDocument ? document->GetCitations() : citationsIn(*document, selected);
    // With nothing to convert, live formatting goes on and the document stays as it was.
    if (citations.empty() && (!wholeDocument || document->referenceLists().FindAllReferenceLists().empty()))
        return;
    stopFormatting(*document);
    const WT::stEdit edit(*document, WT::UndoName::UnformatCitations);
    const WT::UnformattedSpec syntax;
    WTProgress::Begin(LoadString(Text::Unformatting), citations.size());
    for (const WT::CitationPtr& citation : citations) {
        // Each field leaves behind the temporary citation written from its own data, so a later
        // format can find the records again.
        citation->Unlink(syntax.MakeUnformatted(citation->GetData()));
        WTProgress::Step();
    }
    // The other citations still need their bibliography, so a partial run stops here and selects
    // the converted range again.
    if (!wholeDocument)
        return selected->Select();
    WTProgress::Begin(LoadString(Text::RemovingBibliographies));
    for (WTReferenceListImp& list : document->referenceLists().FindAllReferenceLists())
        list.Delete();
}

void DoRemoveFieldCodes()
{
    WT::DocumentPtr document = ValidateActiveDocument();
    const WTSuspendBackgroundTasks suspended;
    // Figures count as well: a document with figure fields alone can still be converted.
    if (document->GetCitations().empty() && document->referenceLists().FindAllReferenceLists().empty() &&
        !HasFigureFields(*document))
        RefuseCommand(LoadString(Text::NothingToConvert));
    if (!askWhetherToCopy(document->GetWordDocument()))
        return convertToPlainText(*document);
    // The copy goes to others, such as a journal: the libraries and records that the document cites, its
    // layout and categories are none of theirs. A document converted in place keeps them, for its undo.
    const WT::DocumentPtr copy =
        WT::IDocument::GetDocument(gWordApp->Documents()->AddCopy(document->GetWordDocument()));
    // The settings go last, because the conversion itself still works through them when it
    // suspends background scanning.
    convertToPlainText(*copy);
    copy->settings().RemoveAll();
}
