/*
 * Copies a document's descriptive parameters into form controls and back, and shows the file's
 * name and dates beside them. LoadData fills the whole form and listens to the document's saved
 * signal, so that showFile can renew the name and dates after a save without touching the fields
 * being typed into. StoreData writes back the editable fields alone. The full name takes part only
 * when the document says it has one, by the same test in both directions.
 */
#include "desktop/filtereditor/pages/ConnectionAboutPage.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

ConnectionAboutPage::ConnectionAboutPage()
    : m_strName(new QLabel),
      m_fullNameLabel(new QLabel(qLocalString("Full name:"))),
      m_strFullName(new QLineEdit),
      m_strBasedOn(new QLineEdit),
      m_strCategory(new QLineEdit),
      m_strCreated(new QLabel),
      m_strModified(new QLabel),
      m_strComments(new QPlainTextEdit)
{
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight);
    // A value that is only shown takes its label without a buddy, so that no access key leads to it; the
    // fields that are typed into are their labels' buddies and take the keys.
    const auto shownRow = [form](const char* label, QLabel* value) {
        form->addRow(new QLabel(qLocalString(label)), value);
    };
    shownRow("Name:", m_strName);
    // addRow sets a buddy by itself only when the label is given as text. This label is kept as a
    // widget so that LoadData can hide it with its field, so the buddy is set here.
    m_fullNameLabel->setBuddy(m_strFullName);
    form->addRow(m_fullNameLabel, m_strFullName);
    form->addRow(qLocalString("Based on:"), m_strBasedOn);
    form->addRow(qLocalString("Category:"), m_strCategory);
    shownRow("Created:", m_strCreated);
    shownRow("Modified:", m_strModified);
    form->addRow(qLocalString("Comments:"), m_strComments);
    // Tab goes on to the window's other controls: a tab in the comments, which are plain text, would keep the
    // keyboard there.
    m_strComments->setTabChangesFocus(true);
    for (QLabel* label : {m_strName, m_strCreated, m_strModified})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void ConnectionAboutPage::LoadData(FilterEditorDocument& document)
{
    // Loading the same document again must not connect a second time, or one save would run
    // showFile once for each load. When the document changes, the link to the old one is cut
    // first; m_pDoc is null if that document has been destroyed, and Qt has then dropped the
    // connection already.
    if (m_pDoc != &document) {
        if (m_pDoc)
            disconnect(m_pDoc, nullptr, this, nullptr);
        m_pDoc = &document;
        connect(&document, &FilterEditorDocument::saved, this, [this] { showFile(*m_pDoc); });
    }
    showFile(document);
    m_fullNameLabel->setVisible(document.hasFullName());
    m_strFullName->setVisible(document.hasFullName());
    // Without a full name the hidden field keeps whatever text it had, which does no harm as
    // StoreData skips the field by the same test.
    if (document.hasFullName())
        m_strFullName->setText(document.GetParam(Parameter::FullName));
    m_strBasedOn->setText(document.GetParam(Parameter::BasedOn));
    m_strCategory->setText(document.GetParam(Parameter::Category));
    m_strComments->setPlainText(document.GetParam(Parameter::Comments));
}

void ConnectionAboutPage::showFile(const FilterEditorDocument& document)
{
    m_strName->setText(document.displayName());
    const QFileInfo file(document.path().qstring());
    // A document with an empty path, or whose file is not on disk, gets blank dates.
    const bool exists = !document.path().empty() && file.exists();
    m_strCreated->setText(exists ? LongDateText(file.birthTime()) : QString());
    m_strModified->setText(exists ? LongDateText(file.lastModified()) : QString());
}

void ConnectionAboutPage::StoreData(FilterEditorDocument& document)
{
    if (document.hasFullName())
        document.SetParam(Parameter::FullName, m_strFullName->text());
    document.SetParam(Parameter::BasedOn, m_strBasedOn->text());
    document.SetParam(Parameter::Category, m_strCategory->text());
    document.SetParam(Parameter::Comments, m_strComments->toPlainText());
}
