/*
 * Configures the bibliography of one open document, on tabs. The dialog works on copies, m_layout
 * and m_live, and writes neither back to the document itself. Choosing another document replaces
 * both copies, and showLayout then brings the controls in line with them. On OK the checks come
 * first, and m_layout takes over the controls' values only when they have all passed.
 */
#include "addin/dialogs/bibliography/CFormatBibliographyDlg.h"

#include "addin/dialogs/bibliography/CBibliographyLayoutPage.h"
#include "addin/dialogs/bibliography/StyleBrowserDialogController.h"
#include "addin/document/WordApp.h"
#include "addin/online/QMWebServer.h"
#include "citation/IServer.h"
#include "citation/UnformattedSpec.h"
#include "foundation/text/Collator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

enum class Text { DocumentClosed = 22032, BadDelimiters = 22046, UnknownStyle = 22047 };
// These are the indices of the tabs, so they must match the order in which the constructor adds
// the pages; refuse and GetHelpID rely on that.
enum Tab { kFormatTab, kLayoutTab, kLiveTab };

constexpr int kFormatHelpId = 5000, kLiveHelpId = 5001, kLayoutHelpId = 5002;
constexpr int kDelimiterWidth = 60;
constexpr int kStyleWidth = 240;

} // namespace

// m_live is read through the member m_document, as the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so m_document has to be declared
// before m_live.
CFormatBibliographyDlg::CFormatBibliographyDlg(WT::DocumentPtr document, WT::LayoutSpec layout,
                                               Documents documents)
    : CModalDialog("%@ Configure Bibliography", kFormatHelpId),
      m_document(std::move(document)),
      m_layout(std::move(layout)),
      m_live(m_document->settings().GetLiveFormatSpec()),
      m_tabs(new QTabWidget),
      m_documentPopUp(new QComboBox),
      m_stylePopUp(new QComboBox),
      m_leftDelimiter(new QLineEdit),
      m_rightDelimiter(new QLineEdit),
      m_hyperlinksEnabled(
          new QCheckBox(qLocalString("Lin&k in-text citations to references in the bibliography"))),
      m_hyperlinksVisible(new QCheckBox(qLocalString("&Underline linked in-text citations"))),
      m_layoutPage(new CBibliographyLayoutPage)
{
    // Set before makeFormatPage runs, which copies this state to the pop-up's label.
    m_documentPopUp->setEnabled(documents == Documents::All);
    m_tabs->addTab(makeFormatPage(), qLocalString("Format Bibliography"));
    m_tabs->addTab(m_layoutPage, qLocalString("Layout"));
    // The online library makes no links; its ribbon has no live-formatting switch.
    if (WT::IServer::CreateInstance == CreateServer_QMWeb) {
        // The boxes are hidden but still loaded and stored, so the document's link settings pass
        // through OK unchanged.
        m_hyperlinksEnabled->hide();
        m_hyperlinksVisible->hide();
        m_tabs->addTab(makeLivePage(), qLocalString("Live Formatting"));
    }
    content()->addWidget(m_tabs);

    // activated is emitted for the user's choice only, so selecting the current document in
    // LoadDialogData doesn't load its settings again.
    connect(m_documentPopUp, &QComboBox::activated, this,
            [this](int index) { RunGuarded([&] { OnChangeDocument(index); }); });
    connect(m_hyperlinksEnabled, &QCheckBox::toggled, m_hyperlinksVisible, &QCheckBox::setEnabled);
}

QWidget* CFormatBibliographyDlg::makeFormatPage()
{
    auto* const page = new QWidget;
    auto* const form = new QFormLayout(page);
    form->addRow(qLocalString("Format &document:"), m_documentPopUp);
    // Its label is as dim as the pop-up, so that a fixed document does not read as if it could change.
    form->labelForField(m_documentPopUp)->setEnabled(m_documentPopUp->isEnabled());

    m_stylePopUp->setMinimumWidth(kStyleWidth);
    auto* const style = new QHBoxLayout;
    style->addWidget(m_stylePopUp, 1);
    style->addWidget(makeButton("&Browse…", [this] { onFormatClickBrowseButton(); }));
    form->addRow(qLocalString("With output &style:"), style);
    // A label made for a layout has no buddy of its own; without one, its shortcut key would lead
    // nowhere.
    qobject_cast<QLabel*>(form->labelForField(style))->setBuddy(m_stylePopUp);
    form->addRow(m_hyperlinksEnabled);
    form->addRow(m_hyperlinksVisible);

    auto* const box = new QGroupBox(qLocalString("Temporary citation delimiters"));
    auto* const delimiters = new QFormLayout(box);
    delimiters->addRow(qLocalString("&Left:"), m_leftDelimiter);
    delimiters->addRow(qLocalString("&Right:"), m_rightDelimiter);
    m_leftDelimiter->setMaximumWidth(kDelimiterWidth);
    m_rightDelimiter->setMaximumWidth(kDelimiterWidth);
    form->addRow(box);
    return page;
}

QWidget* CFormatBibliographyDlg::makeLivePage()
{
    auto* const page = new QWidget;
    auto* const layout = new QVBoxLayout(page);
    m_liveStatus = new QLabel;
    // Flips the copy only. The title given here is replaced by showLiveFormatting before the
    // window shows.
    m_liveChangeStatus = makeButton("Turn Off", [this] {
        m_live.Enabled = !m_live.Enabled;
        showLiveFormatting();
    });
    auto* const row = new QHBoxLayout;
    row->addWidget(m_liveStatus, 1);
    row->addWidget(m_liveChangeStatus);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

void CFormatBibliographyDlg::showLiveFormatting()
{
    // The button exists only if the constructor made the live page.
    if (!m_liveChangeStatus)
        return;
    m_liveStatus->setText(qLocalString(m_live.Enabled ? "Live formatting is currently on."
                                                      : "Live formatting is currently off."));
    m_liveChangeStatus->setText(qLocalString(m_live.Enabled ? "Turn Off" : "Turn On"));
}

void CFormatBibliographyDlg::LoadDialogData()
{
    // The list is taken once and kept, so that an index of the pop-up still means the same
    // document after another one has closed.
    m_documents = gWordApp->Documents()->Items();
    for (const Word::DocumentPtr& document : m_documents) {
        m_documentPopUp->addItem(ToQString(document->Name()));
        if (document == m_document->GetWordDocument())
            m_documentPopUp->setCurrentIndex(m_documentPopUp->count() - 1);
    }
    m_styles = WT::IServer::CreateInstance()->GetStyleList();
    std::erase(m_styles, L"");

    // The delimiters come from a fresh UnformattedSpec, not from the document's layout, so
    // choosing another document leaves what was typed in them.
    const WT::UnformattedSpec syntax;
    m_leftDelimiter->setText(ToQString(syntax.m_strOpen));
    m_rightDelimiter->setText(ToQString(syntax.m_strClose));
    showLayout();
}

void CFormatBibliographyDlg::showLayout()
{
    selectStyle(m_layout.Style);
    m_hyperlinksEnabled->setChecked(m_layout.HyperlinksEnabled);
    m_hyperlinksVisible->setChecked(m_layout.HyperlinksVisible);
    // toggled is emitted only when the box changes, so the dependent box is set by hand for the
    // case that it doesn't.
    m_hyperlinksVisible->setEnabled(m_layout.HyperlinksEnabled);
    m_layoutPage->load(m_layout);
    showLiveFormatting();
}

void CFormatBibliographyDlg::OnChangeDocument(int index)
{
    // One that has been closed is refused on OK.
    const Word::DocumentPtr& chosen = m_documents.at(index);
    // Choosing the current document again returns here and keeps the edits made so far; choosing
    // another replaces them with that document's settings.
    if (!gWordApp->IsObjectValid(chosen) || chosen == m_document->GetWordDocument())
        return;
    m_document = WT::IDocument::GetDocument(chosen);
    m_layout = m_document->settings().GetLayoutSpec();
    m_live = m_document->settings().GetLiveFormatSpec();
    showLayout();
}

void CFormatBibliographyDlg::onFormatClickBrowseButton()
{
    if (StyleBrowserDialogController browser(m_stylePopUp->currentText().toStdWString());
        browser.DoModal() == DialogResult::Ok)
        selectStyle(browser.selectedStyle());
}

void CFormatBibliographyDlg::selectStyle(const std::wstring& name)
{
    const Collator& collator = Collator::Default();
    const auto isNamed = [&](const std::wstring& style) { return collator.compare(style, name) == 0; };
    // A style that the server doesn't list is added, so that the pop-up can show what the document
    // names; whether it can be used is checked on OK.
    if (std::ranges::none_of(m_styles, isNamed))
        m_styles.push_back(name);
    // The name may have been added at the end. With "Alpha" and "Gamma" listed, selecting "Beta"
    // gives Alpha, Beta, Gamma and the index 1.
    std::ranges::sort(m_styles, [&](const auto& a, const auto& b) { return collator.compare(a, b) < 0; });
    m_stylePopUp->clear();
    for (const std::wstring& style : m_styles)
        m_stylePopUp->addItem(ToQString(style));
    m_stylePopUp->setCurrentIndex(
        static_cast<int>(std::ranges::find_if(m_styles, isNamed) - m_styles.begin()));
}

bool CFormatBibliographyDlg::SaveDialogData()
{
    // The document may have been closed since the list was taken.
    if (!gWordApp->IsObjectValid(m_documents.at(m_documentPopUp->currentIndex()))) {
        InkMessageBox(LoadString(Text::DocumentClosed, m_documentPopUp->currentText()));
        return refuse(kFormatTab, m_documentPopUp);
    }
    const CBasePtr<WT::IServer> server = WT::IServer::CreateInstance();
    const std::wstring style = m_stylePopUp->currentText().toStdWString();
    if (!server->ValidateStyle(style)) {
        InkMessageBox(LoadString(Text::UnknownStyle, style));
        return refuse(kFormatTab, m_stylePopUp);
    }
    if (!server->ValidateDelimiterPrefs(leftDelimiter(), rightDelimiter())) {
        InkMessageBox(LoadString(Text::BadDelimiters));
        return refuse(kFormatTab, m_leftDelimiter);
    }
    // findInvalidControl has already told the user what is wrong, so no message follows here. It
    // must pass before m_layoutPage->store runs.
    if (QWidget* const control = m_layoutPage->findInvalidControl())
        return refuse(kLayoutTab, control);

    // m_layout changes only from here on, so an OK that was refused leaves it as it was.
    m_layout.Style = style;
    m_layout.HyperlinksEnabled = m_hyperlinksEnabled->isChecked();
    m_layout.HyperlinksVisible = m_hyperlinksVisible->isChecked();
    m_layoutPage->store(m_layout);
    return true;
}

bool CFormatBibliographyDlg::refuse(int tab, QWidget* control)
{
    // The page comes to the front first, as a control on a hidden page can't show the focus.
    m_tabs->setCurrentIndex(tab);
    control->setFocus();
    return false;
}

// Asked anew at each request for help, so the topic follows the tab in front.
int CFormatBibliographyDlg::GetHelpID() const
{
    switch (m_tabs->currentIndex()) {
    case kLayoutTab: return kLayoutHelpId;
    case kLiveTab: return kLiveHelpId;
    default: return kFormatHelpId;
    }
}

// The delimiters have no place in m_layout; both are read straight from their fields, for the
// check on OK too.
std::wstring CFormatBibliographyDlg::leftDelimiter() const
{
    return m_leftDelimiter->text().toStdWString();
}

std::wstring CFormatBibliographyDlg::rightDelimiter() const
{
    return m_rightDelimiter->text().toStdWString();
}
