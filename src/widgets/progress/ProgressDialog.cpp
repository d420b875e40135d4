/*
 * Builds a modal window from a prompt line, a bar and a Cancel button, and hands the user's
 * requests to two callbacks instead of acting on them. The setters change only what is shown; the
 * constructor fixes the prompt's width, which setPrompt later relies on to shorten the text.
 */
#include "widgets/progress/ProgressDialog.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "widgets/commands/CommandRouter.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr int kWidthInCharacters = 68;

} // namespace

ProgressDialog::ProgressDialog(std::function<void()> onCancel, std::function<void()> onQuit)
    : QDialog(QApplication::activeWindow()),
      m_onCancel(std::move(onCancel)),
      m_onQuit(std::move(onQuit)),
      m_prompt(new QLabel),
      m_bar(new QProgressBar),
      m_cancel(new QPushButton(qLocalString("Cancel")))
{
    setObjectName("progressWindow");
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_QuitOnClose, false);
    // A prompt containing something like "<b>" is shown as typed, not read as markup.
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setFixedWidth(fontMetrics().averageCharWidth() * kWidthInCharacters);
    m_bar->setTextVisible(false);
    // Keys typed ahead for the window beneath must not press it.
    m_cancel->setAutoDefault(false);
    m_cancel->setFocusPolicy(Qt::NoFocus);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressDialog::reject);
    if (const Command* quit = CommandRouter::shared().quitCommand()) {
        auto* action = new QAction(this);
        action->setShortcuts(QKeySequence::listFromString(ToQString(quit->shortcut)));
        connect(action, &QAction::triggered, this, [this] { m_onQuit(); });
        addAction(action);
    }

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    // The window keeps to its layout's size hint, so the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_prompt, 0, 0, 1, 2);
    layout->addWidget(m_bar, 1, 0);
    layout->addWidget(m_cancel, 1, 1);
    // The bar takes the spare width, including the button's when Cancel is hidden.
    layout->setColumnStretch(0, 1);
}

void ProgressDialog::setPrompt(const QString& prompt)
{
    // Line breaks become spaces, which keeps the prompt to one line.
    const QString line = prompt.simplified();
    setWindowTitle(line.isEmpty() ? qLocalString("Quillmark") : line);
    m_prompt->setText(m_prompt->fontMetrics().elidedText(line, Qt::ElideMiddle, m_prompt->maximumWidth()));
}

void ProgressDialog::setProgress(int minimum, int maximum, int value)
{
    // An empty range, such as 0 to 0, shows a busy bar, which is what QProgressBar makes of 0, 0.
    if (minimum >= maximum)
        return m_bar->setRange(0, 0);
    m_bar->setRange(minimum, maximum);
    // QProgressBar ignores a value outside its range; clamped, 12 in a range of 0 to 10 fills the
    // bar.
    m_bar->setValue(std::clamp(value, minimum, maximum));
}

void ProgressDialog::setCancellable(bool cancellable)
{
    m_cancel->setVisible(cancellable);
}
