/*
 * Builds the window that asks about one pair of duplicates and turns the button pressed into a
 * DuplicateChoice. The base class supplies the two field tables, the edited records and the
 * saving; the constructor here puts captions and buttons around them. The answer stays Cancel
 * until Skip or a Keep button sets it just before accept(), so a caller reads choice() after the
 * dialog has closed.
 */
#include "desktop/tools/duplicates/FindDuplicatesDialogController.h"

#include "desktop/editor/table/QMRefItemTable.h"
#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/forms/DefaultButton.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Plain text, so that a citation holding something like <i> is shown as it stands and not taken as
// markup.
QLabel* label(const QString& text, const char* name)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

FindDuplicatesDialogController::FindDuplicatesDialogController(const DuplicatePair& pair, QWidget* parent)
    : DualRefItemViewsDialogBase(pair.left, pair.right, pair.differences, parent)
{
    setWindowTitle(qLocalString("Find Duplicates"));
    setObjectName("findDuplicates");
    QMHelpContext::setSecretIdentity(this, "Find Duplicates");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(QString::fromStdWString(pair.text), "comparing"));
    layout->addLayout(&tablesLayout(), 1);

    // Indexed by Side, so the left id must come first.
    const RecordId ids[] = {pair.left, pair.right};
    auto* keepButtons = new QHBoxLayout;
    for (const Side side : {Left, Right}) {
        const QMRecord& shown = record(side).record();
        QLabel* citation = label(citationHeader(ids[side]), side == Left ? "leftCitation" : "rightCitation");
        QFont bold = citation->font();
        bold.setBold(true);
        citation->setFont(bold);
        header(side).addWidget(citation);
        header(side).addWidget(label(qLocalString("Ref Type: %1", referenceTypeName(shown)),
                                     side == Left ? "leftType" : "rightType"));
        header(side).addWidget(label(timestamps(shown), side == Left ? "leftTimestamps" : "rightTimestamps"));
        // The shortcuts are K on the left and E on the right, as two buttons of one window can't
        // share a letter.
        auto* keep =
            new QPushButton(qLocalString(side == Left ? "&Keep This Reference" : "K&eep This Reference"));
        keep->setObjectName(side == Left ? "keepLeft" : "keepRight");
        connect(keep, &QPushButton::clicked, this, [this, side] { keepSide(side); });
        keepButtons->addWidget(keep, 1, side == Left ? Qt::AlignLeft : Qt::AlignRight);
    }
    layout->addLayout(keepButtons);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    // With ActionRole the box emits neither accepted nor rejected for this button, so it needs a
    // handler of its own. Cancel goes through rejected and leaves m_choice as it began.
    QPushButton* skip = buttons->addButton(qLocalString("&Skip"), QDialogButtonBox::ActionRole);
    skip->setObjectName("skip");
    connect(skip, &QPushButton::clicked, this, [this] {
        m_choice = DuplicateChoice::Skip;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { QMHelpContext::shared().onHelpbutton(); });
    // Return where a field doesn't take it, as on the figure, passes over the pair: the first Keep button,
    // which Qt presses where no button is the default, sends the other reference to the Trash.
    MakeDefaultButton(*skip);
    layout->addWidget(buttons);
    markDifferences();
    // A table that has the keyboard selects its row, which would look like a difference.
    if (pair.differences.empty())
        skip->setFocus();
}

// keep() stores the edits of the kept side before the answer is set. When that reference is empty,
// keep() has warned and returns false, and the pair is answered with Skip.
void FindDuplicatesDialogController::keepSide(Side side)
{
    m_choice = !keep(side)    ? DuplicateChoice::Skip
               : side == Left ? DuplicateChoice::KeepLeft
                              : DuplicateChoice::KeepRight;
    accept();
}
