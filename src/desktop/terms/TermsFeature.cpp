/*
 * Registers the term commands and answers them at two levels: handlers on the application find the
 * library through the focused field, and handlers on a library window use that window's own. Both
 * end in the same TermListFieldHelper methods, so a command does the same from either place. The
 * subject bibliography is attached to library windows and not to the application, and runs as a
 * chain of dialogs around one controller that is kept between runs.
 */
#include "desktop/terms/TermsFeature.h"
#include "bibstyle/StyleFile.h"

#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/terms/TermListFieldHelper.h"
#include "desktop/terms/subject/QMSelectTermsController.h"
#include "desktop/terms/subject/QMSubjBibSetupController.h"
#include "desktop/terms/subject/QMSubjectBibliographyController.h"
#include "desktop/terms/subject/QMSubjectFieldsController.h"
#include "desktop/terms/subject/SubjectBibController.h"
#include "widgets/commands/CommandTarget.h"

#include <QApplication>

namespace {

constexpr Command kOpenTermLists{"tools.openTermLists", "O&pen Term Lists", "", "", Command::Kind::Submenu};
// The list linked to the focused field, or the first; Ctrl+1 goes to the word processor.
constexpr Command kOpenTermList{"tools.openTermList", "Open T&erm List", "Ctrl+Shift+T"};
constexpr Command kDefineTermLists{"tools.defineTermLists", "&Define Term Lists..."};
constexpr Command kLinkTermLists{"tools.linkTermLists", "Lin&k Term Lists..."};
constexpr Command kSubjectBibliography{"tools.subjectBibliography", "Sub&ject Bibliography..."};

} // namespace

TermsFeature::TermsFeature() = default;
TermsFeature::~TermsFeature() = default;

void TermsFeature::initialize()
{
    CommandRegistry::add(
        {&kOpenTermLists, &kOpenTermList, &kDefineTermLists, &kLinkTermLists, &kSubjectBibliography});
    // From a window of no library, such as a reference window, for the library of the focused field.
    const auto inSource = [](CommandState& state) { state.enabled = TermListFieldHelper::sourceLibrary(); };
    // The library is looked up again when the command runs, since the focus may have moved after
    // the state was computed; with none found, nothing happens.
    const auto withSource = [](const std::function<void(TermListFieldHelper&)>& act) {
        if (ILibraryWindow* library = TermListFieldHelper::sourceLibrary()) {
            TermListFieldHelper helper(*library);
            act(helper);
        }
    };
    CommandTarget& application = CommandTarget::of(qApp);
    application.handleSubmenu(
        kOpenTermLists,
        [] {
            // Without a library the submenu is empty; the disabled entry is for a library that has
            // no lists.
            ILibraryWindow* library = TermListFieldHelper::sourceLibrary();
            return library ? TermListFieldHelper(*library).termListEntries() : std::vector<MenuEntry>();
        },
        inSource);
    application.handle(
        kOpenTermList, [withSource] { withSource(&TermListFieldHelper::openLinkedTermList); }, inSource);
    application.handle(
        kDefineTermLists, [withSource] { withSource(&TermListFieldHelper::OnToolsDefineTermlists); },
        inSource);
    application.handle(
        kLinkTermLists, [withSource] { withSource(&TermListFieldHelper::OnToolsLinkTermLists); }, inSource);
}

void TermsFeature::attach(ILibraryWindow& library)
{
    // The handlers share ownership of the helper, which lives as long as one of them does; the
    // library is held by reference and must outlive them.
    auto helper = std::make_shared<TermListFieldHelper>(library);
    const auto isLocal = [&library](CommandState& state) {
        state.enabled = library.displayMode() != DisplayMode::Online;
    };
    CommandTarget& target = CommandTarget::of(&library);
    target.handleSubmenu(kOpenTermLists, [helper] { return helper->termListEntries(); }, isLocal);
    target.handle(kOpenTermList, [helper] { helper->openLinkedTermList(); }, isLocal);
    target.handle(kDefineTermLists, [helper] { helper->OnToolsDefineTermlists(); }, isLocal);
    target.handle(kLinkTermLists, [helper] { helper->OnToolsLinkTermLists(); }, isLocal);
    // Disabled in online mode, with no references shown or with no valid style, since the run
    // takes its records and its style from these.
    target.handle(
        kSubjectBibliography, [this, &library] { doSubjectBibliography(library); },
        [&library] {
            return library.displayMode() != DisplayMode::Online && library.shownCount() > 0 &&
                   Orvane::StyleUtils::HasValidStyles();
        });
}

void TermsFeature::doSubjectBibliography(ILibraryWindow& library)
{
    if (!m_subjectBibliography)
        m_subjectBibliography = std::make_unique<SubjectBibController>();
    SubjectBibController& controller = *m_subjectBibliography;
    // Loaded on each run, though the controller is reused, and before a dialog reads the settings.
    controller.Load();
    controller.setRecordSource(library.currentRecordList());
    // What the dialogs chose is kept for the next time, also when the user gave up.
    struct SaveAtEnd {
        SubjectBibController& controller;
        // Runs on each way out below, after the dialogs are gone, because this object is made
        // before them.
        ~SaveAtEnd() { controller.Save(); }
    } saveAtEnd{controller};

    QWidget* parent = library.window();
    if (QMSubjectFieldsController fields(controller, parent); fields.exec() != QDialog::Accepted)
        return;
    // The terms dialog lists what this gathers, so it can't open earlier.
    controller.GatherTerms();
    if (QMSelectTermsController terms(controller, parent); terms.exec() != QDialog::Accepted)
        return;
    // A style marked as modified is kept; otherwise the run takes the style that is current now.
    if (!controller.settings.outputStyleModified)
        controller.SetOutputStyle(SubjectBibController::currentStyleName(), false);
    QMSubjectBibliographyController display(controller, library.displayName(), parent);
    // Called while exec runs below, so the locals captured by reference are still there; true
    // means that the dialog was accepted.
    display.showTerms = [&] {
        return QMSelectTermsController(controller, &display).exec() == QDialog::Accepted;
    };
    display.showSetup = [&] {
        return QMSubjBibSetupController(controller, &display).exec() == QDialog::Accepted;
    };
    display.exec();
}
