#include "desktop/terms/subject/QMSubjBibSetupController.h"

#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"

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
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using Orvane::SortByRec;
using Orvane::SortOrder;
using Settings = SubjectBibController::Settings;

namespace {

constexpr int kFirstAuthor = 20481, kNumberOfAuthors = 20482;
constexpr int kAuthor = 2, kYear = 3, kTitle = 4; // A style's own numbers of the fields.

// The orders that the References tab offers, after the order of appearance; the last row keeps the style's.
const std::vector<std::vector<int>> kSortKeys = {{kAuthor, kTitle},
                                                 {kAuthor, kYear, kTitle},
                                                 {kFirstAuthor, kYear, kAuthor},
                                                 {kFirstAuthor, kNumberOfAuthors, kYear}};

constexpr int kStylesOwnOrder = 5;

// The setting that a check box of that name shows.
bool Settings::* settingOf(const std::string& name)
{
    const auto flags = SubjectBibController::storedFlags();
    return std::ranges::find(flags, name, &SubjectBibController::StoredFlag::key)->member;
}

QButtonGroup* radioGroup(QWidget* parent, QBoxLayout& layout, std::initializer_list<const char*> titles)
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

int sortRow(const Orvane::StyleSortRec& sort)
{
    if (sort.sortOrder == SortOrder::ByAppearance)
        return 0;
    if (sort.sortOrder != SortOrder::ByKeys || !sort.fields.text.empty())
        return kStylesOwnOrder;
    for (std::size_t row = 0; row < kSortKeys.size(); ++row) {
        const auto& keys = kSortKeys[row];
        if (std::ranges::equal(sort.fields.sortBy, keys, [](const SortByRec& key, int field) {
                return key.fieldId == field && key.direction == 0;
            }))
            return static_cast<int>(row) + 1;
    }
    return kStylesOwnOrder;
}

} // namespace

QMSubjBibSetupController::QMSubjBibSetupController(SubjectBibController& controller, QWidget* parent)
    : QDialog(parent), m_controller(controller), m_tabs(new QTabWidget)
{
    setWindowTitle(qLocalString("Subject Bibliography Layout"));
    auto* layout = new QVBoxLayout(this);
    m_tabs->addTab(referencesTab(), qLocalString("References"));
    m_tabs->addTab(termsTab(), qLocalString("Terms"));
    m_tabs->addTab(pageTab(), qLocalString("Page Layout"));
    QMHelpContext::setSecretIdentity(m_tabs->widget(1), "Terms Bibliography");
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::RestoreDefaults | QDialogButtonBox::Help);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        save();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { QMHelpContext::shared().onHelpbutton(); });
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this, [this] {
        // Shown only: OK keeps them.
        SubjectBibController defaults;
        load(defaults.settings, defaults.outputStyle().bibliography);
    });
    load(controller.settings, controller.outputStyle().bibliography);
}

QCheckBox* QMSubjBibSetupController::addCheck(const char* name, const char* title)
{
    return m_checks[name] = new QCheckBox(qLocalString(title));
}

QCheckBox& QMSubjBibSetupController::check(std::string_view name) const
{
    return *m_checks.find(name)->second;
}

QWidget* QMSubjBibSetupController::referencesTab()
{
    auto* tab = new QWidget;
    auto* layout = new QFormLayout(tab);
    m_title = new QLineEdit;
    layout->addRow(qLocalString("&Title:"), m_title);
    auto* orders = new QGroupBox(qLocalString("Order of each term's references"));
    auto* rows = new QVBoxLayout(orders);
    m_sortOrder = radioGroup(this, *rows,
                             {"Order of appearance", "Author + Title", "Author + Year + Title",
                              "First Author + Year + Author", "First Author + Number of Authors + Year",
                              "As the output style sorts"});
    layout->addRow(orders);
    layout->addRow(addCheck("SBC_EditedWorksAfterOriginal", "&Edited works after the authors' own"));
    m_indent = new QComboBox;
    m_indent->addItems({qLocalString("No hanging indent"), qLocalString("All paragraphs"),
                        qLocalString("First paragraph only"), qLocalString("Second paragraph only"),
                        qLocalString("All but the first paragraph")});
    layout->addRow(qLocalString("&Hanging indent:"), m_indent);
    m_startingNumber = new QSpinBox;
    m_startingNumber->setRange(1, std::numeric_limits<int>::max());
    QCheckBox* numbers = addCheck("SBC_UseNumbers", "&Number the references from:");
    layout->addRow(numbers, m_startingNumber);
    connect(numbers, &QCheckBox::toggled, m_startingNumber, &QWidget::setEnabled);
    return tab;
}

QWidget* QMSubjBibSetupController::termsTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* content = new QGroupBox(qLocalString("List"));
    auto* contentRows = new QVBoxLayout(content);
    m_termsOnly = radioGroup(this, *contentRows, {"Terms only", "Terms and their references"});
    contentRows->addWidget(addCheck("SBC_RecycleNumbering", "Number each term's references from the &start"));
    contentRows->addWidget(addCheck("SBC_TermCounts", "Show the number of references after each &term"));
    QCheckBox* ids = addCheck("SBC_ListOfRecords", "Show the &record numbers of each term's references");
    contentRows->addWidget(ids);
    auto* where = new QHBoxLayout;
    where->addSpacing(24);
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
        m_margins.push_back(margin);
    }
    return tab;
}

void QMSubjBibSetupController::load(const Settings& settings, const Orvane::BibFmtRec& format)
{
    m_title->setText(QString::fromStdWString(settings.title));
    m_sortOrder->button(sortRow(format.sort))->setChecked(true);
    m_indent->setCurrentIndex(static_cast<int>(format.layout.indent));
    for (const auto& [name, box] : m_checks)
        box->setChecked(settings.*settingOf(name));
    check("SBC_EditedWorksAfterOriginal").setChecked(format.sortEdited);
    m_startingNumber->setValue(settings.startingNumber);
    m_startingNumber->setEnabled(settings.useNumbers);
    m_termsOnly->button(settings.termsOnly ? 0 : 1)->setChecked(true);
    m_recordsWhere->button(settings.recsSameLine ? 0 : 1)->setChecked(true);
    for (QAbstractButton* button : m_recordsWhere->buttons())
        button->setEnabled(settings.listOfRecords);
    m_prefix->setText(QString::fromStdWString(settings.termsPrefix));
    m_suffix->setText(QString::fromStdWString(settings.termsSuffix));
    m_termOrder->button((settings.termsAscending ? 0 : 1) + (settings.termsNumeric ? 2 : 0))
        ->setChecked(true);
    m_font->setCurrentFont(QFont(QString::fromStdWString(settings.fontName)));
    m_shownFont = {settings.fontName, m_font->currentFont().family()};
    m_fontSize->setCurrentText(QString::fromStdWString(settings.fontSize));
    m_firstPageNumber->setValue(settings.firstPageNumber);
    m_firstPageNumber->setEnabled(settings.numberPages);
    m_location->setCurrentIndex(settings.pageNumberLocation == 0 ? 0 : 1);
    m_alignment->setCurrentIndex(std::clamp(settings.pageNumberAlignment, 0, 2));
    const int margins[] = {settings.leftMargin, settings.rightMargin, settings.topMargin,
                           settings.bottomMargin};
    for (std::size_t side = 0; side < m_margins.size(); ++side)
        m_margins[side]->setValue(margins[side] / double(PrintStream::kTwipsPerInch));
}

void QMSubjBibSetupController::save()
{
    Settings& settings = m_controller.settings;
    Orvane::BibFmtRec& format = m_controller.outputStyle().bibliography;
    settings.title = m_title->text().toStdWString();
    if (const int row = m_sortOrder->checkedId(); row == 0) {
        format.sort.sortOrder = SortOrder::ByAppearance;
    } else if (row > 0 && row < kStylesOwnOrder) {
        format.sort = {SortOrder::ByKeys, {}};
        for (const int field : kSortKeys[row - 1])
            format.sort.fields.sortBy.push_back({field, 0});
    }
    format.layout.indent = static_cast<Orvane::HangingIndent>(m_indent->currentIndex());
    for (const auto& [name, box] : m_checks)
        settings.*settingOf(name) = box->isChecked();
    format.sortEdited = settings.editedWorksAfterOriginal;
    settings.startingNumber = settings.useNumbers ? m_startingNumber->value() : 1;
    settings.termsOnly = m_termsOnly->checkedId() == 0;
    settings.recsSameLine = m_recordsWhere->checkedId() == 0;
    settings.termsPrefix = m_prefix->text().toStdWString();
    settings.termsSuffix = m_suffix->text().toStdWString();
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
    for (std::size_t side = 0; side < m_margins.size(); ++side)
        *margins[side] = static_cast<int>(m_margins[side]->value() * PrintStream::kTwipsPerInch);
    settings.outputStyleModified = true;
}
