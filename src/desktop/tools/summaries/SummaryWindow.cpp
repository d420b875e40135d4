/*
 * Shows summary lines as a form of labels and selectable values, and puts the same lines on the
 * clipboard as text when Copy is pressed. The lines are given ready made and kept, so the copy
 * matches what is shown even if the library changes meanwhile.
 */
#include "desktop/tools/summaries/SummaryWindow.h"

#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

SummaryWindow::SummaryWindow(const QString& title, std::vector<SummaryLine> lines, QWidget* parent)
    : QDialog(parent), m_lines(std::move(lines))
{
    setWindowTitle(title);
    QMHelpContext::setSecretIdentity(this, title);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    // Goes through the member, as the argument has been moved from.
    for (const auto& [label, value] : m_lines) {
        auto* shown = new QLabel(value);
        // Names and paths are shown as they are written; otherwise a value that looks like HTML
        // would be rendered.
        shown->setTextFormat(Qt::PlainText);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->setWordWrap(true);
        shown->setMinimumWidth(320);
        form->addRow(label, shown);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    // The action role sends neither accepted nor rejected, so the window stays open after copying.
    QPushButton* copy = buttons->addButton(qLocalString("&Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName("copy");
    connect(copy, &QPushButton::clicked, this, &SummaryWindow::copy);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The values take no focus, so Copy would have it first and Return would copy instead of closing.
    buttons->button(QDialogButtonBox::Ok)->setFocus();
}

void SummaryWindow::copy() const
{
    QApplication::clipboard()->setText(SummaryText(m_lines));
}
