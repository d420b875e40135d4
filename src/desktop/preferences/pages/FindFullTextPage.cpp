/*
 * Shows the sources for finding full text as a column of check boxes, with two address fields and
 * a box for running after an import. The table kSources ties each source box to its preference by
 * row, so load, setDefaults and save are loops over the same index. Only save writes preferences;
 * setDefaults changes just the widgets.
 */
#include "desktop/preferences/pages/FindFullTextPage.h"

#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Common::Preferences;

namespace {

struct SourceRow {
    Common::CPrefBool* preference;
    const char* label; // A string key.
};

// Holds addresses rather than values, so load reads what is current and save writes through the
// same pointer. A row's index is also its index in m_sources and in source(), so reordering rows
// changes which box source(1) returns.
const std::array<SourceRow, 4> kSources = {{
    {&bFindFullTextUseCIXLinks, "IDS_PREFS_FFT_LINKS_SERVICE"},
    {&bFindFullTextUseDOI, "IDS_PREFS_FFT_DOI"},
    {&bFindFullTextUsePubMed, "IDS_PREFS_FFT_PUBMED"},
    {&bFindFullTextUseOpenURL, "IDS_PREFS_FFT_OPENURL"},
}};

} // namespace

FindFullTextPage::FindFullTextPage()
    : m_resolver(new QLineEdit),
      m_signIn(new QLineEdit),
      m_afterImport(new QCheckBox(qLocalString("IDS_PREFS_FFT_AFTER_IMPORT")))
{
    auto* sources = new QGroupBox(qLocalString("IDS_PREFS_FFT_SOURCES"));
    auto* rows = new QVBoxLayout(sources);
    for (size_t row = 0; row < kSources.size(); ++row) {
        m_sources[row] = new QCheckBox(qLocalString(kSources[row].label));
        rows->addWidget(m_sources[row]);
    }
    auto* form = new QFormLayout;
    m_resolver->setPlaceholderText("https://");
    m_signIn->setPlaceholderText("https://");
    form->addRow(qLocalString("IDS_PREFS_FFT_RESOLVER"), m_resolver);
    form->addRow(qLocalString("IDS_PREFS_FFT_SIGN_IN"), m_signIn);
    rows->addLayout(form);
    column().addWidget(sources);
    column().addWidget(m_afterImport);
    column().addStretch();
}

void FindFullTextPage::load()
{
    for (size_t row = 0; row < kSources.size(); ++row)
        m_sources[row]->setChecked(*kSources[row].preference);
    m_signIn->setText(strFindFullTextAuthenticateUrl.qstring());
    m_resolver->setText(strOpenURLPath.qstring());
    m_afterImport->setChecked(bFindFullTextInvokeAfterImport);
    // Setting a text leaves the cursor at its end, where a long address would show only its tail.
    // This goes back to the start and selects nothing.
    m_resolver->home(false);
    m_signIn->home(false);
}

void FindFullTextPage::setDefaults()
{
    for (size_t row = 0; row < kSources.size(); ++row)
        m_sources[row]->setChecked(kSources[row].preference->defaultValue());
    m_signIn->setText(QString::fromStdWString(strFindFullTextAuthenticateUrl.defaultValue()));
    m_resolver->setText(QString::fromStdWString(strOpenURLPath.defaultValue()));
    m_afterImport->setChecked(bFindFullTextInvokeAfterImport.defaultValue());
}

bool FindFullTextPage::save()
{
    // The addresses are stored just as typed, blank ones included, so this page has no reason to
    // refuse a save.
    for (size_t row = 0; row < kSources.size(); ++row)
        *kSources[row].preference = m_sources[row]->isChecked();
    strOpenURLPath = m_resolver->text();
    strFindFullTextAuthenticateUrl = m_signIn->text();
    bFindFullTextInvokeAfterImport = m_afterImport->isChecked();
    return true;
}
