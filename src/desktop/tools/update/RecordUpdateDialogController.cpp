/*
 * Shows one offered update side by side and returns the user's decision through choice(). The left
 * record is the online one and stays locked; the right one is the library's and is unlocked for
 * editing or merging. The buttons change the right record, and updateButtonState derives what may
 * be pressed from its lock, its changes and the offer's place in the run. Each way out sets
 * m_choice before the dialog closes, as updateRecord goes by that answer.
 */
#include "desktop/tools/update/RecordUpdateDialogController.h"

#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/forms/DefaultButton.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

RecordUpdateDialogController::RecordUpdateDialogController(const OfferedUpdate& offer, QWidget* parent)
    : DualRefItemViewsDialogBase(offer.online, offer.library, offer.differences, parent), m_offer(offer)
{
    setObjectName("recordUpdate");
    setWindowTitle(qLocalString("Review Available Updates for Reference %d of %d Selected - [%@]",
                                offer.current, offer.total, citationHeader(offer.library)));
    QMHelpContext::setSecretIdentity(this, "HIDD_RECORDUPDATE");
    // The lock on the right is also the dialog's state: isReadOnly reads it, and the merge buttons
    // and Edit work only while it holds.
    record(Left).setLocked(true);
    record(Right).setLocked(true);

    for (const Side side : {Left, Right}) {
        auto* title = new QLabel(qLocalString(side == Left ? "Online reference" : "Library reference"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        header(side).addWidget(title);
    }
    auto* type = new QLabel(
        qLocalString("%1: %2", qLocalString("Reference Type"), referenceTypeName(record(Right).record())));
    // The name is shown as it is, even if it looks like markup.
    type->setTextFormat(Qt::PlainText);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    // Buttons with ActionRole neither accept nor reject the dialog, so each needs its own
    // connection to clicked.
    const auto add = [buttons](const char* title, const char* name) {
        QPushButton* button = buttons->addButton(qLocalString(title), QDialogButtonBox::ActionRole);
        button->setObjectName(name);
        return button;
    };
    m_mergeAll = add("Update &All Fields", "mergeAll");
    m_mergeEmpty = add("Update &Empty Fields", "mergeEmpty");
    m_edit = add("E&dit Reference", "edit");
    m_skip = add("S&kip", "skip");
    m_save = add("&Save Updates", "save");
    connect(m_mergeAll, &QPushButton::clicked, this, [this] { onMerge(true); });
    connect(m_mergeEmpty, &QPushButton::clicked, this, [this] { onMerge(false); });
    // Changing the lock here is followed by an explicit update, so the buttons don't depend on a
    // signal for it.
    connect(m_edit, &QPushButton::clicked, this, [this] {
        record(Right).setLocked(false);
        updateButtonState();
    });
    connect(m_skip, &QPushButton::clicked, this, [this] { finish(UpdateChoice::Skip); });
    // Saved is the answer only when keep succeeds; otherwise the reference counts as skipped and
    // the run goes on.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (keep(Right))
            finish(UpdateChoice::Saved);
        else
            finish(UpdateChoice::Skip);
    });
    // Return in the online reference's fields, which can't be edited, is Save Updates, not Cancel, the first
    // button, which Qt presses where no button is the default.
    MakeDefaultButton(*m_save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { QMHelpContext::shared().onHelpbutton(); });
    connect(&record(Right), &EditedRecord::stateChanged, this,
            &RecordUpdateDialogController::updateButtonState);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(type);
    layout->addLayout(&tablesLayout(), 1);
    layout->addWidget(buttons);
    markDifferences();
    updateButtonState();
}

bool RecordUpdateDialogController::isReadOnly() const
{
    // record() isn't const, hence the cast; nothing is changed through it.
    return const_cast<RecordUpdateDialogController*>(this)->record(Right).isReadOnly();
}

void RecordUpdateDialogController::updateButtonState()
{
    EditedRecord& library = record(Right);
    const bool readOnly = isReadOnly();
    const bool someEmpty = std::ranges::any_of(
        m_offer.differences, [&](Field field) { return library.untypedField(field).empty(); });
    // Save follows changes, not the lock: after a merge that is answered with No, the record is
    // locked again but changed, so Save is enabled. Once Edit has unlocked it, the merge buttons
    // go off, so they can't overwrite what is being typed.
    m_save->setEnabled(library.recordChanged());
    m_mergeAll->setEnabled(readOnly);
    m_mergeEmpty->setEnabled(readOnly && someEmpty);
    m_edit->setEnabled(readOnly);
    // On the last reference, such as 3 of 3 or 1 of 1, there is nothing to skip to.
    m_skip->setEnabled(m_offer.current != m_offer.total);
}

void RecordUpdateDialogController::mergeFields(bool all)
{
    EditedRecord& library = record(Right);
    // The fields can be set only while the record is unlocked. It stays unlocked on return, and
    // onMerge locks it again if the dialog stays open.
    library.setLocked(false);
    const QMRecord online = record(Left).record();
    for (const Field field : m_offer.differences) {
        const CStyledString& offered = online.GetField(field);
        // An empty online text never wipes out the library's. With a year missing in the library
        // and titles that differ, Update Empty takes only the year, Update All both.
        if (!offered.empty() && (all || library.field(field).empty()))
            library.setField(field, offered);
    }
}

void RecordUpdateDialogController::onMerge(bool all)
{
    const UpdateChoice choice = all ? UpdateChoice::UpdateAll : UpdateChoice::UpdateEmpty;
    mergeFields(all);
    // After the last reference none remain to ask about, so the merge is saved at once.
    if (m_offer.current == m_offer.total) {
        keep(Right);
        return finish(choice);
    }
    const Alert question{
        .kind = Alert::Kind::Information,
        .text = wLocalString("Would you like to do this for all remaining references with updates?") +
                L"\n\n" + wLocalString("Select No to review reference updates individually."),
        .buttons = {wLocalString("No"), wLocalString("Yes")}, // Return reviews each one.
        .parent = this};
    // The index counts the buttons above from 0, so 1 is Yes. The choice returned then becomes the
    // controller's standing one for later references.
    if (PresentAlert(question).button == 1) {
        keep(Right);
        return finish(choice);
    }
    // The user reviews the merged fields, and saves them with Save Updates.
    record(Right).setLocked(true);
    updateButtonState();
}

void RecordUpdateDialogController::finish(UpdateChoice choice)
{
    // Set first, since accept ends the dialog and the caller then reads choice().
    m_choice = choice;
    QDialog::accept();
}

void RecordUpdateDialogController::reject()
{
    // Escape and closing the window come here too, as Cancel does, and the controller ends the
    // whole run on this answer.
    m_choice = UpdateChoice::Cancel;
    QDialog::reject();
}
