#include "desktop/content/manager/ContentInfoPane.h"

#include "desktop/content/manager/StylePreview.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "widgets/prefs/AppearancePreferences.h"
#include "widgets/styledtext/StyledTextDocument.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTextBrowser>

namespace {

QLabel* addRow(QFormLayout& form, const char* title)
{
    auto* value = new QLabel;
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form.addRow(qLocalString(title), value);
    return value;
}

} // namespace

ContentInfoPane::ContentInfoPane(ContentFiles& files) : m_files(files)
{
    setTabBarAutoHide(true);
    // At a large font the fields are taller than a screen's room leaves the pane under the list.
    auto* scrolled = new QScrollArea;
    scrolled->setWidget(createInfoView());
    scrolled->setWidgetResizable(true);
    scrolled->setFrameShape(QFrame::NoFrame);
    scrolled->viewport()->setAutoFillBackground(false); // on the tab's own
    scrolled->widget()->setAutoFillBackground(false);
    addTab(scrolled, qLocalString("Style Info"));
    if (files.traits().kind == ContentKind::Style) {
        m_preview = new QTextBrowser;
        m_preview->setObjectName("stylePreviewText");
        m_preview->setFrameShape(QFrame::NoFrame);
        m_preview->setFont(generalDisplayFont());
        m_preview->document()->setDocumentMargin(10);
        addTab(m_preview, qLocalString("Style Preview"));
    }
}

QWidget* ContentInfoPane::createInfoView()
{
    auto* form = new QFormLayout;
    m_fileName = addRow(*form, "File Name:");
    m_basedOn = addRow(*form, "Based On:");
    m_category = addRow(*form, "Category:");
    m_createdDate = addRow(*form, "Created:");
    m_modifiedDate = addRow(*form, "Modified:");
    m_modifiedDate->setMinimumWidth(
        fontMetrics().horizontalAdvance(LongDateText(QDateTime::currentDateTime())));

    m_comments = new QTextBrowser;
    m_comments->setObjectName("comments");
    m_comments->setAccessibleName(qLocalString("Comments"));

    auto* view = new QWidget;
    auto* layout = new QHBoxLayout(view);
    layout->setSpacing(16);
    layout->addLayout(form);
    layout->addWidget(m_comments, 1);
    return view;
}

void ContentInfoPane::setFile(std::optional<ContentFileInfo> file)
{
    m_file = std::move(file);
    if (isVisible())
        showFile();
}

void ContentInfoPane::showFile()
{
    if (m_file)
        m_files.complete(*m_file);
    const ContentFileInfo file = m_file.value_or(ContentFileInfo{});
    const QFileInfo onDisk(file.fullPath.qstring());
    m_fileName->setText(file.name);
    m_basedOn->setText(file.basedOn);
    m_category->setText(file.category);
    m_createdDate->setText(LongDateText(onDisk.birthTime()));
    m_modifiedDate->setText(LongDateText(onDisk.lastModified()));
    SetStyledText(*m_comments->document(), file.comments.text());
    if (!m_preview)
        return;
    m_preview->clear();
    if (m_file)
        MakeStylePreview(file.fullPath, *m_preview->document());
    m_preview->moveCursor(QTextCursor::Start);
}
