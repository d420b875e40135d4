/*
 * Shows the paragraph styles in a list beside a form, and collects changes as drafts until the
 * dialog is accepted. Choosing a row runs load, which lets the stored loaders fill the form from
 * the style's complete formats. A change in the form goes through change into a draft in
 * m_changed, and the sample is redrawn from that draft. Both OK and Apply end in store, which
 * writes the drafts to the document as one undo step.
 */
#include "writer/window/StyleDialog.h"

#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "writer/model/Editing.h"
#include "writer/window/ParagraphLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>

namespace Writer {

namespace {

// In points, like the font size below. Indents may go this far to either side.
constexpr double kLargestLength = 720;
constexpr double kLargestFont = 200;
constexpr double kMostLines = 10;
constexpr int kSampleHeight = 64;

// Files name the standard styles in small letters.
QString titleOf(const Style& style)
{
    // Gives "Heading 1" for "heading 1". Just the first letter changes, and an empty name stays
    // empty.
    const QString name = ToQString(style.name);
    return name.left(1).toUpper() + name.mid(1);
}

QDoubleSpinBox* numberBox(double least, double most, int decimals, std::string_view unit)
{
    auto* box = new QDoubleSpinBox;
    box->setDecimals(decimals);
    box->setRange(least, most);
    box->setSuffix(' ' + qLocalString(unit));
    return box;
}

} // namespace

StyleDialog::StyleDialog(OpenDocumentPtr document, QWidget* parent)
    : QDialog(parent),
      m_document(std::move(document)),
      m_list(new QListWidget),
      m_sample(new QLabel(qLocalString("The quick brown fox")))
{
    setWindowTitle(qLocalString("Paragraph Style"));
    StyleSheet& styles = m_document->content().styles();
    // The result isn't needed. The call comes before the styles are gathered, so that whatever it
    // does to the sheet is done by then.
    styles.standard(StyleSheet::Standard::Normal);
    for (const Style& style : styles.all()) {
        // These pointers go into the document's style sheet and also serve as keys of m_changed,
        // so the styles must stay where they are while the dialog is open.
        if (style.type == Word::StyleType::Paragraph)
            m_styles.push_back(&style);
    }
    // Sorted before the list is filled, so that row n of the list is m_styles[n], on which chosen
    // relies. Case is folded so that capitals don't sort ahead of small letters.
    std::ranges::sort(m_styles, {}, [](const Style* style) { return titleOf(*style).toCaseFolded(); });
    for (const Style* style : m_styles)
        m_list->addItem(titleOf(*style));

    m_sample->setFrameShape(QFrame::StyledPanel);
    m_sample->setBackgroundRole(QPalette::Base);
    m_sample->setAutoFillBackground(true);
    m_sample->setMargin(kSampleHeight / 8);
    m_sample->setFixedHeight(kSampleHeight);
    // The width hint is ignored and the height fixed, as a sample in a font of up to 200 points
    // would otherwise stretch the dialog.
    m_sample->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* apply =
        buttons->addButton(qLocalString("&Apply to Selection"), QDialogButtonBox::ActionRole);
    // A button with the action role doesn't emit accepted, so it needs its own connection. It
    // closes the dialog too, as store accepts in both cases.
    connect(apply, &QPushButton::clicked, this, [this] { store(true); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { store(false); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->setSpacing(12);
    layout->addWidget(m_list, 0, 0, 2, 1);
    layout->addLayout(createForm(), 0, 1);
    layout->addWidget(m_sample, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);

    // Connected after createForm has added the loaders and before a row is set, so that setting
    // the first row fills the form.
    connect(m_list, &QListWidget::currentRowChanged, this, &StyleDialog::load);
    const LiveSpan& selection = m_document->selection();
    // Starts at the style of the paragraph where the selection begins, or at the first row if that
    // style isn't listed.
    const auto current = std::ranges::find(
        m_styles, styles.styleOf(*selection.story().markAt(selection.span().start)->item.paragraph));
    m_list->setCurrentRow(current == m_styles.end() ? 0 : static_cast<int>(current - m_styles.begin()));
}

QFormLayout* StyleDialog::createForm()
{
    // Editable, so that a font that isn't installed here keeps its name.
    auto* font = new QComboBox;
    font->setEditable(true);
    font->addItems(QFontDatabase::families());
    connect(font, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        // While a name is being retyped the field may be empty for a moment, which must not become
        // the style's font.
        if (!name.trimmed().isEmpty())
            change({.font = name.trimmed().toStdWString()}, {});
    });
    QDoubleSpinBox* size = numberBox(1, kLargestFont, 1, "pt");
    connect(size, &QDoubleSpinBox::valueChanged, this,
            [this](double points) { change({.size = points}, {}); });
    auto* faces = new QHBoxLayout;
    faces->addWidget(addFace("&Bold", &CharacterFormat::bold));
    faces->addWidget(addFace("&Italic", &CharacterFormat::italic));
    faces->addWidget(addFace("&Underline", &CharacterFormat::underline));
    faces->addWidget(addFace("Small ca&ps", &CharacterFormat::smallCaps));
    auto* alignment = new QComboBox;
    // The order has to match the values of Word::Alignment, since the index is cast to it here and
    // back again in the loader.
    for (const char* title : {"Left", "Centered", "Right", "Justified"})
        alignment->addItem(qLocalString(title));
    connect(alignment, &QComboBox::currentIndexChanged, this,
            [this](int index) { change({}, {.alignment = static_cast<Word::Alignment>(index)}); });
    QDoubleSpinBox* lines = numberBox(0.5, kMostLines, 2, "lines");
    lines->setSingleStep(0.5);
    // The box counts lines but the format holds points, at 12 to a line: 1.5 lines are stored as
    // 18 points and shown as 1.5 again.
    connect(lines, &QDoubleSpinBox::valueChanged, this,
            [this](double count) { change({}, {.lineSpacing = LineSpacing{Word::LinesToPoints(count)}}); });
    // The optionals are read without a test, which works because load passes the result of shown,
    // where every member is set. A loader given a bare style would meet empty ones.
    m_loaders.push_back([=](const Style& style) {
        font->setCurrentText(ToQString(*style.character.font));
        size->setValue(*style.character.size);
        alignment->setCurrentIndex(static_cast<int>(*style.paragraph.alignment));
        lines->setValue(Word::PointsToLines(style.paragraph.lineSpacing->points));
    });

    auto* form = new QFormLayout;
    form->setVerticalSpacing(6);
    form->addRow(qLocalString("&Font:"), font);
    form->addRow(qLocalString("&Size:"), size);
    form->addRow(QString(), faces);
    form->addRow(qLocalString("Alig&nment:"), alignment);
    // Indents may be negative, to reach into the margin or to hang the first line; the spaces
    // below start at 0.
    addLength(*form, "&Left indent:", -kLargestLength, &ParagraphFormat::leftIndent);
    addLength(*form, "Fi&rst line:", -kLargestLength, &ParagraphFormat::firstLineIndent);
    addLength(*form, "Space b&efore:", 0, &ParagraphFormat::spaceBefore);
    addLength(*form, "Space af&ter:", 0, &ParagraphFormat::spaceAfter);
    form->addRow(qLocalString("Line spacin&g:"), lines);
    return form;
}

QCheckBox* StyleDialog::addFace(std::string_view title, std::optional<bool> CharacterFormat::* member)
{
    auto* box = new QCheckBox(qLocalString(title));
    connect(box, &QCheckBox::toggled, this, [=, this](bool on) {
        // One member is set and the rest stay empty, so overlaying this on the draft changes that
        // one property and leaves the others inherited or as they were.
        CharacterFormat wanted;
        wanted.*member = on;
        change(wanted, {});
    });
    m_loaders.push_back([=](const Style& style) { box->setChecked(*(style.character.*member)); });
    return box;
}

void StyleDialog::addLength(QFormLayout& form, std::string_view title, double least,
                            std::optional<float> ParagraphFormat::* member)
{
    QDoubleSpinBox* box = numberBox(least, kLargestLength, 1, "pt");
    connect(box, &QDoubleSpinBox::valueChanged, this, [=, this](double points) {
        ParagraphFormat wanted;
        wanted.*member = points;
        change({}, wanted);
    });
    m_loaders.push_back([=](const Style& style) { box->setValue(*(style.paragraph.*member)); });
    form.addRow(qLocalString(title), box);
}

const Style& StyleDialog::chosen() const
{
    // Without a current row the list gives -1, which is taken as the first style. The list of
    // styles must not be empty.
    return *m_styles[std::max(m_list->currentRow(), 0)];
}

Style StyleDialog::shown() const
{
    const auto changed = m_changed.find(&chosen());
    const Style& own = changed == m_changed.end() ? chosen() : changed->second;
    // Begins with what the style inherits and lays its own settings over it. If it inherits 12
    // points and sets just bold itself, the result is 12 points and bold. A draft takes the place
    // of the stored style, so unsaved changes show.
    Style style = m_document->content().styles().inheritedBy(own);
    style.character.overlay(own.character);
    style.paragraph.overlay(own.paragraph);
    return style;
}

void StyleDialog::change(const CharacterFormat& characters, const ParagraphFormat& paragraph)
{
    // Filling the form emits the same signals as the user's changes. Without this, merely looking
    // at a style would make a draft of it, with all inherited values fixed as its own.
    if (m_isLoading)
        return;
    // The first change copies the stored style; later ones find that draft and add to it, so
    // switching between styles loses nothing.
    Style& style = m_changed.try_emplace(&chosen(), chosen()).first->second;
    style.character.overlay(characters);
    style.paragraph.overlay(paragraph);
    showSample();
}

void StyleDialog::load()
{
    // Restored on leaving the function, also by an exception, so the form can't be left ignoring
    // the user.
    const QScopedValueRollback loading(m_isLoading, true);
    for (const auto& loader : m_loaders)
        loader(shown());
    showSample();
}

void StyleDialog::showSample()
{
    const Style style = shown();
    m_sample->setFont(FontOf(style.character));
    m_sample->setAlignment(AlignmentOf(style.paragraph) | Qt::AlignVCenter);
}

void StyleDialog::store(bool applies)
{
    const bool stored = RunReportingFailures([&] {
        // The step lives to the end of the lambda, so the style changes and the applying are
        // undone together.
        const UndoStack::Step step = m_document->edit("Paragraph Style");
        for (const auto& [style, definition] : m_changed)
            m_document->content().changeStyle(*style, definition);
        // Applied after the changes are stored, so the selection gets the style as it was just
        // edited.
        if (applies)
            ApplyStyle(m_document->selection().story(), m_document->selection().span(), chosen());
    });
    // After a failure the dialog stays open with its drafts, and the user can try again or cancel.
    if (stored)
        accept();
}

} // namespace Writer
