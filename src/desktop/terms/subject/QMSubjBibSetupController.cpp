/*
 * Shows the layout settings and the output style's bibliography format in four tabs of controls,
 * and writes them back to the controller on OK. The tab methods only build controls; load then
 * fills them from the settings and passes the format to loadStyle, which also runs alone when
 * another style is picked. Until save runs, the user's changes live in the controls, the shown
 * style's copy and m_SortSpec. Check boxes are tied to settings by name through m_checks, while
 * radio buttons, lists and margins are tied by position, so their order must agree between the tab
 * methods, load and save.
 */
#include "desktop/terms/subject/QMSubjBibSetupController.h"

#include "bibstyle/StyleFile.h"
#include "desktop/content/StylePopup.h"
#include "desktop/shell/sorting/QMSortOptionsDialogController.h"
#include "desktop/styleeditor/pages/StyleSortOrders.h"
#include "desktop/styleeditor/pages/TemplateField.h"
#include "foundation/strings/LocalString.h"
#include "gateway/FieldNames.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/forms/ScrollingPage.h"
#include "widgets/frames/WindowFrame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

using Settings = SubjectBibController::Settings;

namespace {

// The titles, RowOf and SetRow must all be asked for the same part, or a button's id would stand
// for another row when saved than when shown.
constexpr auto kBibliography = StyleSortOrders::Part::Bibliography;

// The setting that a check box of that name shows.
bool Settings::* settingOf(const std::string& name)
{
    const auto flags = SubjectBibController::storedFlags();
    // The result is dereferenced untested, so a name given to addCheck has to be a key among the
    // stored flags, letter for letter.
    return std::ranges::find(flags, name, &SubjectBibController::StoredFlag::key)->member;
}

// Numbers the buttons from 0 in the order of the titles, and load and save rely on these ids.
// Without an id of its own, a button would get a negative one from QButtonGroup. The parent owns
// the group, while the buttons go to the widget that the layout belongs to.
QButtonGroup* radioGroup(QWidget* parent, QBoxLayout& layout, const std::vector<const char*>& titles)
{
    auto* group = new QButtonGroup(parent);
    int id = 0;
    for (const char* title : titles) {
        auto* button = new QRadioButton(qLocalString(title));
        group->addButton(button, id++);
        layout.addWidget(button);
    }
    return group;
}

// A template of the bibliography's layout, with its Insert popup beside it.
QWidget* templateRow(TemplateField* field, const std::vector<const char*>& names)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    // The form around the row has its own spacing; the layout's default margins would set the
    // field in from the other rows.
    line->setContentsMargins({});
    line->addWidget(field, 1);
    line->addWidget(MakeInsertPopup(*field, names), 0, Qt::AlignTop);
    return row;
}

} // namespace

QMSubjBibSetupController::QMSubjBibSetupController(SubjectBibController& controller, QWidget* parent)
    : QDialog(parent), m_controller(controller), m_tabs(new QTabWidget)
{
    setWindowTitle(qLocalString("Subject Bibliography Layout"));
    auto* layout = new QVBoxLayout(this);
    // Its tabs scroll on a screen too small for the longest.
    m_tabs->addTab(ScrollingPage(referencesTab()), qLocalString("References"));
    m_tabs->addTab(ScrollingPage(bibliographyTab()), qLocalString("Bibliography"));
    m_tabs->addTab(ScrollingPage(termsTab()), qLocalString("Terms"));
    m_tabs->addTab(ScrollingPage(pageTab()), qLocalString("Page Layout"));
    // Index 2 is the Terms tab by the order of the addTab calls above, so a tab added before it
    // has to move this index too.
    QMHelpContext::setSecretIdentity(m_tabs->widget(2), "Terms Bibliography");
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::RestoreDefaults | QDialogButtonBox::Help);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Saved before accept, so that whoever waits for the dialog finds the controller up to
        // date when it returns.
        save();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { QMHelpContext::shared().onHelpbutton(); });
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this, [this] {
        // Shown only: OK keeps them.
        SubjectBibController defaults;
        // The local controller ends with this handler, so the name and the style are copied into
        // the members, where onStylePopup later compares the name.
        m_shownStyleName = QString::fromStdWString(defaults.outputStyleName());
        m_style->setOwnChoice(m_shownStyleName);
        m_shownStyle = defaults.outputStyle();
        load(defaults.settings, m_shownStyle.bibliography);
    });
    // After the tabs, because load writes through the controls that the tab methods create.
    m_shownStyle = controller.outputStyle();
    m_shownStyleName = QString::fromStdWString(controller.outputStyleName());
    load(controller.settings, m_shownStyle.bibliography);
    // As tall as its longest tab, where the screen has room.
    int tallest = 0;
    for (int tab = 0; tab < m_tabs->count(); ++tab)
        tallest =
            std::max(tallest, static_cast<QScrollArea*>(m_tabs->widget(tab))->widget()->sizeHint().height());
    // Only the difference is added to the dialog's own hint: with a tallest page of 600 and a
    // shown one of 450, it asks for 150 more. It can't be negative, as the shown tab is among
    // those measured.
    const int shown = static_cast<QScrollArea*>(m_tabs->currentWidget())->widget()->sizeHint().height();
    ResizeWithinScreen(*this, sizeHint() + QSize(0, tallest - shown));
}

// Registering the box here is all that load and save need to handle it. Each name may be used
// once: a second box would take the first one's place in the map, and the first would no longer be
// filled or saved.
QCheckBox* QMSubjBibSetupController::addCheck(const char* name, const char* title)
{
    return m_checks[name] = new QCheckBox(qLocalString(title));
}

QCheckBox& QMSubjBibSetupController::check(std::string_view name) const
{
    // The map compares with std::less<>, so a string_view is looked up without making a string.
    // The name must be one that addCheck registered, since a miss isn't tested for.
    return *m_checks.find(name)->second;
}

QWidget* QMSubjBibSetupController::referencesTab()
{
    auto* tab = new QWidget;
    auto* layout = new QFormLayout(tab);
    m_title = new QLineEdit;
    layout->addRow(qLocalString("&Title:"), m_title);
    m_style = new StylePopup(QString::fromStdWString(m_controller.outputStyleName()));
    layout->addRow(qLocalString("Output &style:"), m_style);
    // activated comes only from the user's own choice, even of the entry already shown, and not
    // from setOwnChoice, so restoring the defaults doesn't come through onStylePopup.
    connect(m_style, &QComboBox::activated, this, &QMSubjBibSetupController::onStylePopup);
    auto* orders = new QGroupBox(qLocalString("Order of each term's references"));
    auto* rows = new QVBoxLayout(orders);
    m_sortOrder = radioGroup(this, *rows, StyleSortOrders::RowTitles(kBibliography));
    auto* own = new QHBoxLayout;
    own->setContentsMargins(24, 0, 0, 0);
    m_sortText = new QLabel;
    // Otherwise QLabel guesses the format, and a field name with markup in it could be taken for
    // rich text.
    m_sortText->setTextFormat(Qt::PlainText);
    own->addWidget(m_sortText, 1);
    auto* sortOptions = new QPushButton(qLocalString("S&ort Options..."));
    own->addWidget(sortOptions, 0, Qt::AlignTop);
    rows->addLayout(own);
    connect(sortOptions, &QPushButton::clicked, this, &QMSubjBibSetupController::doSortDialog);
    layout->addRow(orders);
    layout->addRow(addCheck("SBC_EditedWorksAfterOriginal", "&Edited works after the authors' own"));
    return tab;
}

QWidget* QMSubjBibSetupController::bibliographyTab()
{
    auto* tab = new QWidget;
    auto* layout = new QFormLayout(tab);
    m_indent = new QComboBox;
    // The entries stand in the order of the HangingIndent values, because loadStyle and save cast
    // between the index and the enum.
    m_indent->addItems({qLocalString("No hanging indent"), qLocalString("All paragraphs"),
                        qLocalString("First paragraph only"), qLocalString("Second paragraph only"),
                        qLocalString("All but the first paragraph")});
    layout->addRow(qLocalString("&Hanging indent:"), m_indent);
    m_startText = new TemplateField;
    m_endText = new TemplateField;
    auto* start = new QLabel(qLocalString("Start each reference with:"));
    start->setBuddy(m_startText);
    layout->addRow(start);
    layout->addRow(templateRow(
        m_startText, {"Reference Type", "Label", "Citation", "Bibliography Number", "Record Number"}));
    auto* end = new QLabel(qLocalString("End each reference with:"));
    end->setBuddy(m_endText);
    layout->addRow(end);
    layout->addRow(templateRow(m_endText, {"Label", "Keywords", "Abstract", "Notes", "Record Number"}));
    m_startingNumber = new QSpinBox;
    m_startingNumber->setRange(1, std::numeric_limits<int>::max());
    QCheckBox* numbers = addCheck("SBC_UseNumbers", "&Number the references from:");
    layout->addRow(numbers, m_startingNumber);
    connect(numbers, &QCheckBox::toggled, m_startingNumber, &QWidget::setEnabled);
    return tab;
}

// Reads the style picked into the dialog's copy and shows its layout; the controller hears of it
// only in save.
void QMSubjBibSetupController::onStylePopup(int index)
{
    // The popup has taken the choice, or kept the one before when the picker was cancelled, which leaves the
    // order and the templates shown as the user made them.
    if (index == 0 && m_style->currentText() == m_shownStyleName)
        return;
    // The same name picked from another row than the first gets here too, and replaces the order
    // and templates shown by those read. When the style can't be read, the copy and the controls
    // stay as they were.
    Orvane::BibStyleRec chosen;
    if (!Orvane::StyleUtils::GetStyleWithName(m_style->currentText().toStdWString(), chosen))
        return;
    m_shownStyle = std::move(chosen);
    m_shownStyleName = m_style->currentText();
    // Only the controls of the style's own layout are filled again, so the title, the terms' look
    // and the page settings entered so far survive a change of style.
    loadStyle(m_shownStyle.bibliography);
}

void QMSubjBibSetupController::doSortDialog()
{
    QMSortOptionsDialogController sheet(m_SortSpec, false, this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    // Kept in the dialog until save hands it to SetRow with the id of the row chosen.
    m_SortSpec = sheet.sortSpec();
    showSortKeys();
}

void QMSubjBibSetupController::showSortKeys()
{
    QStringList names;
    for (const SortSpec::SortItem& key : m_SortSpec.keys())
        names.push_back(QString::fromStdWString(GetFieldName(key.field, "Sort")));
    // Two keys show as the first name with a plus sign after it and the second name on the next
    // line; without keys the label is empty.
    m_sortText->setText(names.join("+\n"));
}

QWidget* QMSubjBibSetupController::termsTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* content = new QGroupBox(qLocalString("List"));
    auto* contentRows = new QVBoxLayout(content);
    m_termsOnly = radioGroup(this, *contentRows, {"Terms only", "Terms and their references"});
    contentRows->addWidget(addCheck("SBC_RepeatingTerms", "Re&peat the term before each of its references"));
    contentRows->addWidget(addCheck("SBC_RecycleNumbering", "Number each term's references from the &start"));
    contentRows->addWidget(addCheck("SBC_TermCounts", "Show the number of references after each &term"));
    QCheckBox* ids = addCheck("SBC_ListOfRecords", "Show the &record numbers of each term's references");
    contentRows->addWidget(ids);
    auto* where = new QHBoxLayout;
    where->addSpacing(24);
    // These two buttons and the two of m_termsOnly share one parent widget. Their separate groups
    // keep them apart; without groups, Qt would let only one of the four be checked.
    m_recordsWhere = radioGroup(this, *where, {"On the term's line", "On the next line"});
    contentRows->addLayout(where);
    connect(ids, &QCheckBox::toggled, this, [this](bool on) {
        for (QAbstractButton* button : m_recordsWhere->buttons())
            button->setEnabled(on);
    });
    layout->addWidget(content);

    auto* heading = new QGroupBox(qLocalString("Heading of each term (^p paragraph, ^t tab)"));
    auto* headingRows = new QFormLayout(heading);
    m_prefix = new QLineEdit;
    m_suffix = new QLineEdit;
    headingRows->addRow(qLocalString("&Before:"), m_prefix);
    headingRows->addRow(qLocalString("&After:"), m_suffix);
    auto* faces = new QGridLayout;
    // Each row holds the label and then the keys for bold, italic and underline, in the order of
    // the grid's columns. settingOf looks the keys up as spelled here, so one can change only
    // together with the stored flags.
    constexpr const char* kFaces[][4] = {
        {"Term", "SBC_TermsBold", "SBC_TermsItalic", "SBC_TermsUnderline"},
        {"Count", "SBC_TermCounsBold", "SBC_TermCountsItalic", "SBC_TermCountsUnderline"},
        {"Record numbers", "SBC_RecIDsBold", "SBC_RecIDsItalic", "SBC_RecIDsUnderline"}};
    for (int row = 0; row < 3; ++row) {
        faces->addWidget(new QLabel(qLocalString(kFaces[row][0])), row, 0);
        faces->addWidget(addCheck(kFaces[row][1], "Bold"), row, 1);
        faces->addWidget(addCheck(kFaces[row][2], "Italic"), row, 2);
        faces->addWidget(addCheck(kFaces[row][3], "Underline"), row, 3);
    }
    faces->addWidget(addCheck("SBC_TermsUpperCase", "Upper case"), 0, 4);
    headingRows->addRow(faces);
    layout->addWidget(heading);

    auto* order = new QGroupBox(qLocalString("Order of the terms"));
    auto* orderRows = new QVBoxLayout(order);
    // The position carries two settings: odd ids descend, and ids from 2 up sort by the number of
    // references. Moving a title would break the arithmetic in load and save.
    m_termOrder =
        radioGroup(this, *orderRows,
                   {"Term, A to Z", "Term, Z to A", "Fewest references first", "Most references first"});
    layout->addWidget(order);
    layout->addStretch();
    return tab;
}

QWidget* QMSubjBibSetupController::pageTab()
{
    auto* tab = new QWidget;
    auto* layout = new QFormLayout(tab);
    m_font = new QFontComboBox;
    m_fontSize = new QComboBox;
    for (const int size : {8, 9, 10, 11, 12, 14, 16, 18, 24})
        m_fontSize->addItem(QString::number(size));
    layout->addRow(qLocalString("&Font:"), m_font);
    layout->addRow(qLocalString("&Size:"), m_fontSize);
    m_firstPageNumber = new QSpinBox;
    m_firstPageNumber->setRange(1, std::numeric_limits<int>::max());
    QCheckBox* numbers = addCheck("SBC_NumberPages", "Number the &pages from:");
    layout->addRow(numbers, m_firstPageNumber);
    connect(numbers, &QCheckBox::toggled, m_firstPageNumber, &QWidget::setEnabled);
    layout->addRow(QString(), addCheck("SBC_FirstPageSpecial", "&No number on the first page"));
    m_location = new QComboBox;
    // The index is the setting itself, here and for the alignment: 0 is the header, and 0, 1 and 2
    // are left, center and right.
    m_location->addItems({qLocalString("Header"), qLocalString("Footer")});
    m_alignment = new QComboBox;
    m_alignment->addItems({qLocalString("Left"), qLocalString("Center"), qLocalString("Right")});
    layout->addRow(qLocalString("Page number &in:"), m_location);
    layout->addRow(qLocalString("&Alignment:"), m_alignment);
    for (const char* title : {"&Left margin:", "&Right margin:", "&Top margin:", "&Bottom margin:"}) {
        auto* margin = new QDoubleSpinBox;
        margin->setRange(0, 10);
        margin->setDecimals(2);
        margin->setSingleStep(0.25);
        margin->setSuffix(qLocalString(" in"));
        layout->addRow(qLocalString(title), margin);
        // Pushed as left, right, top, bottom; load and save pair them by index with arrays in that
        // same order.
        m_margins.push_back(margin);
    }
    return tab;
}

void QMSubjBibSetupController::load(const Settings& settings, const Orvane::BibFmtRec& format)
{
    m_title->setText(QString::fromStdWString(settings.title));
    for (const auto& [name, box] : m_checks)
        box->setChecked(settings.*settingOf(name));
    // After the check boxes, because the style has its own value for the edited works, which must
    // replace the one just shown from the settings.
    loadStyle(format);
    m_startingNumber->setValue(settings.startingNumber);
    // Set here as well, because toggled comes only when a box changes: one that was off and stays
    // off would leave the number enabled. The record number buttons and the first page number need
    // the same.
    m_startingNumber->setEnabled(settings.useNumbers);
    m_termsOnly->button(settings.termsOnly ? 0 : 1)->setChecked(true);
    m_recordsWhere->button(settings.recsSameLine ? 0 : 1)->setChecked(true);
    for (QAbstractButton* button : m_recordsWhere->buttons())
        button->setEnabled(settings.listOfRecords);
    m_prefix->setText(QString::fromStdWString(settings.termsPrefix));
    m_suffix->setText(QString::fromStdWString(settings.termsSuffix));
    // Descending adds 1 and sorting by count adds 2, so descending by count gives 1 + 2 = 3, "Most
    // references first".
    m_termOrder->button((settings.termsAscending ? 0 : 1) + (settings.termsNumeric ? 2 : 0))
        ->setChecked(true);
    m_font->setCurrentFont(QFont(QString::fromStdWString(settings.fontName)));
    // Read back after setCurrentFont, since the box may settle on another family than the one
    // asked for. save compares with this family to tell whether the user picked a font.
    m_shownFont = {settings.fontName, m_font->currentFont().family()};
    m_fontSize->setCurrentText(QString::fromStdWString(settings.fontSize));
    m_firstPageNumber->setValue(settings.firstPageNumber);
    m_firstPageNumber->setEnabled(settings.numberPages);
    m_location->setCurrentIndex(settings.pageNumberLocation == 0 ? 0 : 1);
    // An index outside the list would leave nothing selected, so a stray value goes to the nearest
    // end: -1 shows as left, 5 as right.
    m_alignment->setCurrentIndex(std::clamp(settings.pageNumberAlignment, 0, 2));
    const int margins[] = {settings.leftMargin, settings.rightMargin, settings.topMargin,
                           settings.bottomMargin};
    // Dividing by a double keeps the fraction: 1800 twips show as 1.25 inches, where whole numbers
    // would give 1.
    for (std::size_t side = 0; side < m_margins.size(); ++side)
        m_margins[side]->setValue(margins[side] / double(PrintStream::kTwipsPerInch));
}

void QMSubjBibSetupController::loadStyle(const Orvane::BibFmtRec& format)
{
    m_sortOrder->button(StyleSortOrders::RowOf(format.sort, kBibliography, m_SortSpec))->setChecked(true);
    showSortKeys();
    check("SBC_EditedWorksAfterOriginal").setChecked(format.sortEdited);
    m_indent->setCurrentIndex(static_cast<int>(format.layout.indent));
    // Kept whole beside the text, so that save can give back the very groups of a template left
    // untouched.
    m_loadedStart = format.prefixGroups;
    m_loadedEnd = format.suffixGroups;
    m_startText->setGroups(m_loadedStart, Orvane::kGenericTemplate);
    m_endText->setGroups(m_loadedEnd, Orvane::kGenericTemplate);
}

void QMSubjBibSetupController::save()
{
    Settings& settings = m_controller.settings;
    // The style is switched before format is taken, as everything written through format has to
    // land in the style now chosen.
    if (const std::wstring style = m_style->currentText().toStdWString();
        style != m_controller.outputStyleName())
        (void)m_controller.SetOutputStyle(style, false);
    Orvane::BibFmtRec& format = m_controller.outputStyle().bibliography;
    settings.title = m_title->text().toStdWString();
    StyleSortOrders::SetRow(format.sort, m_sortOrder->checkedId(), kBibliography, m_SortSpec);
    // What the user didn't touch keeps its groups, also those that the text can't show.
    format.prefixGroups =
        m_startText->isUntouched() ? m_loadedStart : m_startText->groups(Orvane::kGenericTemplate);
    format.suffixGroups =
        m_endText->isUntouched() ? m_loadedEnd : m_endText->groups(Orvane::kGenericTemplate);
    format.layout.indent = static_cast<Orvane::HangingIndent>(m_indent->currentIndex());
    // Before the lines below, which read the edited works and useNumbers settings that this loop
    // has just stored.
    for (const auto& [name, box] : m_checks)
        settings.*settingOf(name) = box->isChecked();
    format.sortEdited = settings.editedWorksAfterOriginal;
    // A number left in the disabled box isn't kept: with 25 in it and numbering off, 1 is stored.
    settings.startingNumber = settings.useNumbers ? m_startingNumber->value() : 1;
    settings.termsOnly = m_termsOnly->checkedId() == 0;
    settings.recsSameLine = m_recordsWhere->checkedId() == 0;
    settings.termsPrefix = m_prefix->text().toStdWString();
    settings.termsSuffix = m_suffix->text().toStdWString();
    // The reverse of load's sum: id 2 is even, so ascending, and at least 2, so by count, which is
    // "Fewest references first".
    settings.termsAscending = m_termOrder->checkedId() % 2 == 0;
    settings.termsNumeric = m_termOrder->checkedId() >= 2;
    // A font that this machine lacks shows as its stand-in, which is no choice of the user's.
    if (const QString family = m_font->currentFont().family(); family != m_shownFont.second)
        settings.fontName = family.toStdWString();
    else
        settings.fontName = m_shownFont.first;
    settings.fontSize = m_fontSize->currentText().toStdWString();
    settings.firstPageNumber = m_firstPageNumber->value();
    settings.pageNumberLocation = m_location->currentIndex();
    settings.pageNumberAlignment = m_alignment->currentIndex();
    int* margins[] = {&settings.leftMargin, &settings.rightMargin, &settings.topMargin,
                      &settings.bottomMargin};
    // Rounded: the inches shown have two decimals, whose product falls short of the twips they stand for, as
    // 0.7 inches' 1007.9999... does of 1008.
    for (std::size_t side = 0; side < m_margins.size(); ++side)
        *margins[side] = static_cast<int>(std::lround(m_margins[side]->value() * PrintStream::kTwipsPerInch));
    // Set on each OK, even when no control was changed.
    settings.outputStyleModified = true;
}
