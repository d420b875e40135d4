#include "addin/dialogs/CModalDialog.h"

#include "addin/document/WordApp.h"
#include "addin/prefs/QMPrefs.h"
#include "citation/IServer.h"
#include "platform/settings/PreferenceDomain.h"
#include "widgets/forms/DefaultButton.h"
#include "widgets/frames/WindowFrame.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Marks a help topic as that of a dialog.
constexpr int kDialogTopic = 0x20000;
// Between the controls and the row of buttons.
constexpr int kButtonRowGap = 12;
// What a title bar needs besides the title: its icon and buttons.
constexpr int kTitleBarExtra = 160;

// What the dialog belongs to, and opens over: without it, it would open in the middle of the screen. The
// document's window, also when none of the word processor's is active, as after another program, or after a
// dialog that has closed.
QWidget* frontWindow()
{
    if (QWidget* const modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* const active = QApplication::activeWindow())
        return active;
    try {
        if (const Word::DocumentPtr document = gWordApp ? gWordApp->ActiveDocument() : nullptr)
            return QWidget::find(document->ActiveWindow()->Hwnd());
    } catch (const Word::Error&) {
        // A document closing meanwhile has no window.
    }
    return nullptr;
}

} // namespace

CModalDialog::CModalDialog(std::string_view title, int helpId)
    : QDialog(frontWindow()),
      m_helpId(helpId),
      m_content(new QVBoxLayout),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Help | QDialogButtonBox::Cancel | QDialogButtonBox::Ok,
                                     this))
{
    setWindowTitle(qLocalString(title, theApp.GetAppName()));
    (new QVBoxLayout(this))->addLayout(m_content, 1);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &CModalDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CModalDialog::reject);
    connect(m_buttons, &QDialogButtonBox::helpRequested, this, &CModalDialog::OnHelp);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            &CModalDialog::OnHelp);
}

DialogResult CModalDialog::DoModal()
{
    // Adopted anew, the buttons come last for the Tab key.
    m_buttons->setParent(nullptr);
    static_cast<QVBoxLayout*>(layout())->addSpacing(kButtonRowGap);
    layout()->addWidget(m_buttons);
    // A small dialog would cut its own title short.
    setMinimumWidth(
        std::max(minimumSizeHint().width(), fontMetrics().horizontalAdvance(windowTitle()) + kTitleBarExtra));
    MakeDefaultButton(*okButton());
    LoadDialogData();
    if (!m_result)
        exec();
    return m_result.value_or(DialogResult::Cancel);
}

void CModalDialog::accept()
{
    RunGuarded([this] {
        if (SaveDialogData())
            EndDialog(DialogResult::Ok);
    });
}

void CModalDialog::EndDialog(DialogResult result)
{
    m_result = result;
    done(result == DialogResult::Cancel ? Rejected : Accepted);
}

QPushButton* CModalDialog::okButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

QPushButton* CModalDialog::makeButton(std::string_view title, std::function<void()> action)
{
    auto* const button = new QPushButton(qLocalString(title));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, guarded(std::move(action)));
    return button;
}

void CModalDialog::autosaveFrame(const std::string& name, QSize firstSize)
{
    if (!RestoreWindowFrame(*this, QMPrefs::AddinDomain().bytes(name)))
        ResizeWithinScreen(*this, firstSize);
    connect(this, &QDialog::finished, this,
            [=, this] { QMPrefs::AddinDomain().setValue(name, saveGeometry()); });
}

void CModalDialog::autosaveColumns(const std::string& name, QHeaderView* header)
{
    header->restoreState(QMPrefs::AddinDomain().bytes(name));
    connect(this, &QDialog::finished, this,
            [=] { QMPrefs::AddinDomain().setValue(name, header->saveState()); });
}

void CModalDialog::OnHelp()
{
    RunGuarded([this] { WT::IServer::CreateInstance()->Help(GetHelpID() | kDialogTopic); });
}
