/*
 * Edits its own copy of one citation: display() loads the copy and fills the fields, and a change
 * by the user goes into the copy, which edited() then hands over whole. The fields are connected
 * to signals that Qt sends for the user's actions only, so loading a citation doesn't report it as
 * edited. A note and a reference exclude each other: for a note the note field alone is enabled,
 * for a reference the other fields are. The preview is filled apart from these, when its tab is
 * shown.
 */
#include "addin/dialogs/citations/CitationEditor.h"

#include "addin/dialogs/records/RecordPreview.h"
#include "addin/messages/Failures.h"
#include "addin/online/QMWebServer.h"
#include "citation/CitationFormat.h"
#include "citation/IServer.h"
#include "citation/UnformattedSpec.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

namespace {

// In the order of CitationFormat.
constexpr const char* kFormatTitles[] = {
    "Default",      "Display as: Author (Year)", "Exclude Author",
    "Exclude Year", "Exclude Author & Year",     "Show Only in Bibliography"};

} // namespace

// The kind of server is looked at once, for the life of the widget. With the online library
// m_format stays null, and otherwise m_exclusions stays empty; display() copes with both.
CitationEditor::CitationEditor() : m_format(nullptr), m_note(new QLineEdit), m_preview(new RecordPreview)
{
    auto* const page = new QWidget;
    m_form = new QFormLayout(page);
    // The online library formats only the two exclusions.
    if (WT::IServer::CreateInstance == CreateServer_QMWeb) {
        auto* const exclusions = new QHBoxLayout;
        addExclusion(exclusions, qLocalString("Exclude &Author"), &WT::Citation::ExcludeAuth);
        addExclusion(exclusions, qLocalString("Exclude &Year"), &WT::Citation::ExcludeYear);
        exclusions->addStretch();
        m_form->addRow(exclusions);
    } else {
        m_format = new QComboBox;
        for (const char* title : kFormatTitles)
            m_format->addItem(qLocalString(title));
        m_form->addRow(qLocalString("&Formatting:"), m_format);
        connect(m_format, &QComboBox::activated, this, [this](int format) {
            SetFormat(m_citation, static_cast<CitationFormat>(format));
            emit edited(m_citation);
        });
    }
    addTextRow(qLocalString("&Prefix:"), &WT::Citation::Prefix);
    addTextRow(qLocalString("&Suffix:"), &WT::Citation::Suffix);
    addTextRow(qLocalString("Pa&ges:"), &WT::Citation::Pages);
    m_form->addRow(qLocalString("&Note:"), m_note);
    addTab(page, qLocalString("Edit Citation"));
    addTab(m_preview, qLocalString("Reference"));
    m_preview->setFrameShape(QFrame::NoFrame);
    // Ignored keeps a long record from adding to the height that the tabs ask for, so the editing
    // page sets it.
    m_preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);

    // Clearing the field leaves the last text in the citation: when "abc" is selected and deleted,
    // the note is still "abc".
    connect(m_note, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Without a text it would be a citation of nothing.
        if (text.isEmpty())
            return;
        m_citation.Note = text.toStdWString();
        emit edited(m_citation);
    });
    connect(this, &QTabWidget::currentChanged, this, &CitationEditor::updatePreview);
}

void CitationEditor::addExclusion(QHBoxLayout* row, const QString& title, bool WT::Citation::* flag)
{
    auto* const box = new QCheckBox(title);
    row->addWidget(box);
    // The pair lets display() set the box from the same flag that the handler below writes.
    m_exclusions.emplace_back(box, flag);
    connect(box, &QCheckBox::clicked, this, [this, flag](bool checked) {
        m_citation.*flag = checked;
        emit edited(m_citation);
    });
}

void CitationEditor::addTextRow(const QString& label, std::wstring WT::Citation::* text)
{
    auto* const field = new QLineEdit;
    m_form->addRow(label, field);
    m_textFields.emplace_back(field, text);
    connect(field, &QLineEdit::textEdited, this, [this, text](const QString& typed) {
        // Stored escaped, and display() unescapes it for the field, so the two must change
        // together. A note is stored as typed.
        m_citation.*text = WT::UnformattedSpec().EscapeReserved(typed.toStdWString());
        emit edited(m_citation);
    });
}

void CitationEditor::display(const WT::Citation* citation)
{
    // Null disables the whole widget. The empty citation then counts as no note and enables the
    // fields below, but that has no effect inside a disabled parent.
    setEnabled(citation);
    m_citation = citation ? *citation : WT::Citation();
    const bool isNote = !m_citation.Note.empty();
    // A row's label is as dim as its field, so that what can't be typed in doesn't read as if it could.
    const auto enable = [this](QWidget* field, bool enabled) {
        field->setEnabled(enabled);
        if (QWidget* label = m_form->labelForField(field))
            label->setEnabled(enabled);
    };
    if (m_format) {
        m_format->setCurrentIndex(static_cast<int>(FormatOf(m_citation)));
        enable(m_format, !isNote);
    }
    for (const auto& [box, flag] : m_exclusions) {
        box->setChecked(m_citation.*flag);
        box->setEnabled(!isNote);
    }
    for (const auto& [field, text] : m_textFields) {
        field->setText(ToQString(WT::UnformattedSpec::UnescapeReserved(m_citation.*text)));
        enable(field, !isNote);
    }
    m_note->setText(ToQString(m_citation.Note));
    enable(m_note, isNote);
    updatePreview();
}

// Only while it can be seen, as it needs the server.
void CitationEditor::updatePreview()
{
    // Clearing first keeps the previous record from staying when the fetch fails or the citation
    // has no record.
    m_preview->clear();
    if (currentWidget() == m_preview && !m_citation.RecordXML.empty())
        RunGuarded([this] {
            m_preview->display(WT::IServer::CreateInstance()->GetRecordPreview(m_citation.RecordXML));
        });
}
