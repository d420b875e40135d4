#include "desktop/styleeditor/pages/StyleCategoriesPage.h"

#include "bibstyle/TemplateText.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "desktop/styleeditor/pages/TemplateField.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IRefTypeService.h"
#include "services/LocalNumbering.h"
#include "widgets/forms/WrappingRow.h"
#include "widgets/styledtext/StyledTextDocument.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

constexpr wchar_t kLineBreak = L'\r';
constexpr wchar_t kBackquote = L'`';
constexpr int kTitleItem = 0;

bool isPlain(const CStyledString& text)
{
    return text.runs().size() <= 1 && (text.runs().empty() || text.runs().front().style == TextStyle{});
}

} // namespace

StyleCategoriesPage::StyleCategoriesPage()
    : m_text(new TemplateField), m_types(new QComboBox), m_left(new QPushButton), m_centre(new QPushButton)
{
    auto* column = new QVBoxLayout(this);
    auto* note = new QLabel(qLocalString("IDS_CATEGORIES_NOTE"));
    note->setWordWrap(true);
    column->addWidget(note);
    // Goes on in a second line where it has no room for the pop-up and the buttons in one.
    auto* tools = new WrappingRow;
    tools->addWidget(m_types);
    m_left->setText(qLocalString("Heading at the Left"));
    m_centre->setText(qLocalString("Heading Centered"));
    for (QPushButton* button : {m_left, m_centre}) {
        button->setCheckable(true);
        // A click aligns the heading being typed and leaves the keyboard in the text; Tab still reaches it.
        button->setFocusPolicy(Qt::TabFocus);
        tools->addWidget(button);
    }
    auto* alignment = new QButtonGroup(this);
    alignment->addButton(m_left);
    alignment->addButton(m_centre);
    tools->addStretch();
    column->addLayout(tools);
    column->addWidget(m_text, 1);
    m_text->setMinimumHeight(m_text->fontMetrics().lineSpacing() * 14);

    connect(m_types, &QComboBox::activated, this, [this](int item) {
        m_types->setCurrentIndex(kTitleItem);
        if (item != kTitleItem)
            insertType(m_types->itemText(item));
    });
    connect(m_left, &QPushButton::clicked, this, [this] { m_text->setAlignment(Qt::AlignLeft); });
    connect(m_centre, &QPushButton::clicked, this, [this] { m_text->setAlignment(Qt::AlignHCenter); });
    connect(m_text, &QTextEdit::cursorPositionChanged, this, &StyleCategoriesPage::showAlignment);
}

std::optional<RefType> StyleCategoriesPage::MatchReferenceType(const CStyledString& line)
{
    std::wstring name = line.text();
    if (!name.empty() && name.back() == kLineBreak)
        name.pop_back();
    const std::string wanted = Common::ToUTF8(name);
    for (const Quillmark::ReferenceType& type : GetRefTypeService()->GetReferenceTypes()) {
        if (!wanted.empty() && type.name == wanted)
            return type.id;
    }
    return std::nullopt;
}

void StyleCategoriesPage::insertType(const QString& name)
{
    // A type's line is plain and, where it begins the line, not centred, so that it names its type after
    // any heading: a line begun with Return after a bold or centred heading goes on in its faces.
    m_text->setFocus();
    QTextCursor cursor = m_text->textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    if (cursor.atBlockStart()) {
        // The line that the name goes on to, after the name, keeps its alignment.
        const QTextBlockFormat rest = cursor.blockFormat();
        const bool restFollows = !cursor.atBlockEnd();
        QTextBlockFormat line = rest;
        line.clearProperty(QTextFormat::BlockAlignment);
        cursor.setBlockFormat(line);
        cursor.insertText(name + QChar(kLineBreak), QTextCharFormat());
        if (restFollows)
            cursor.setBlockFormat(rest);
    } else {
        cursor.insertText(name + QChar(kLineBreak), QTextCharFormat());
    }
    cursor.endEditBlock();
    m_text->setTextCursor(cursor);
}

void StyleCategoriesPage::LoadData(StyleEditorDocument& document)
{
    // By the names that the lines take, which Preferences may have changed since.
    LoadRefTypesIntoPopup(*m_types);
    m_types->insertItem(kTitleItem, qLocalString("Insert Reference Type"));
    m_types->setCurrentIndex(kTitleItem);
    QTextDocument& shown = *m_text->document();
    CStyledString text;
    std::vector<bool> centred;
    const auto lines = [](const CStyledString& part) {
        return static_cast<int>(std::ranges::count(part.text(), kLineBreak));
    };
    const auto appendTypes = [&](const Orvane::ReferenceGroup& group) {
        for (const std::int32_t type : group.refTypes) {
            text += CStyledString(Orvane::StyleUtils::RefTypeNameFromID(type) + kLineBreak);
            centred.push_back(false);
        }
    };
    for (const Orvane::ReferenceGroup& group : document.style().bibliography.categories.groups) {
        CStyledString heading = group.heading;
        // Types before any heading read back as a category of their own; further on, a category without a
        // heading needs a blank line to part its types from those of the one before.
        if (heading.empty() && text.empty()) {
            appendTypes(group);
            continue;
        }
        if (heading.text().empty() || heading.text().back() != kLineBreak)
            heading += CStyledString(std::wstring(1, kLineBreak));
        const bool centre = group.kind == Orvane::ReferenceHeadingAlignment::Centered;
        if (!centre && isPlain(heading) && MatchReferenceType(heading))
            heading = CStyledString(std::wstring(1, kBackquote)) + heading;
        text += heading;
        centred.insert(centred.end(), std::max(lines(heading), 1), centre);
        appendTypes(group);
    }
    m_text->setTemplateText(text);
    QTextCursor cursor(&shown);
    int index = 0;
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next(), ++index) {
        if (index < static_cast<int>(centred.size()) && centred[index]) {
            cursor.setPosition(block.position());
            QTextBlockFormat format = block.blockFormat();
            format.setAlignment(Qt::AlignHCenter);
            cursor.setBlockFormat(format);
        }
    }
    showAlignment();
}

void StyleCategoriesPage::StoreData(StyleEditorDocument& document)
{
    std::vector<Orvane::ReferenceGroup> groups;
    const QTextDocument& shown = *m_text->document();
    const CStyledString all = m_text->templateText();
    int start = 0;
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next()) {
        const int length =
            static_cast<int>(block.text().toStdWString().size()) + (block.next().isValid() ? 1 : 0);
        if (length == 0)
            break;
        const CStyledString line = all.Mid(start, length);
        start += length;
        const bool centre = (block.blockFormat().alignment() & Qt::AlignHCenter) != 0;
        // A last line without a line break names its type all the same.
        if (!centre && isPlain(line)) {
            if (const auto type = MatchReferenceType(line)) {
                if (groups.empty())
                    groups.emplace_back();
                groups.back().refTypes.push_back(MapRefType::GlobaltoQM(*type));
                continue;
            }
        }
        Orvane::ReferenceGroup group{.heading = line,
                                     .kind = centre ? Orvane::ReferenceHeadingAlignment::Centered
                                                    : Orvane::ReferenceHeadingAlignment::Left};
        if (!line.text().empty() && line.text().front() == kBackquote && MatchReferenceType(line.Mid(1)))
            group.heading = line.Mid(1);
        groups.push_back(std::move(group));
    }
    document.style().bibliography.categories.groups = std::move(groups);
}

void StyleCategoriesPage::showAlignment()
{
    const bool centre = (m_text->textCursor().blockFormat().alignment() & Qt::AlignHCenter) != 0;
    (centre ? m_centre : m_left)->setChecked(true);
}
