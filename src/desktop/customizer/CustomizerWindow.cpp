/*
 * Builds the wizard's window and shows in it what the controller asks for. Clicks go to the
 * controller, which answers through the setters here, so the window makes no choice of what comes
 * next. The constructor builds all the pages, notes where each lies in the stack and which labels
 * change their text, and only then hands itself to the controller; the destructor takes itself
 * back. ShowCustomizer owns both for one run: it shows the window, starts the controller, waits in
 * a modal loop and answers the controller's result.
 */
#include "desktop/customizer/CustomizerWindow.h"

#include "desktop/customizer/InstallLog.h"
#include "desktop/customizer/qcController.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "platform/Workspace.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/alerts/AlertDialog.h"
#include "widgets/commands/CommandActions.h"
#include "widgets/commands/EditCommands.h"
#include "widgets/forms/DefaultButton.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/tables/ManagerSelectAll.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTextBrowser>
#include <QTreeView>
#include <QUrl>

namespace Customizer {

namespace {

// Made without a parent: the layout that takes the label gives it one, and with it an owner.
QLabel* wrappedLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return label;
}

QProgressBar* busyBar()
{
    auto* bar = new QProgressBar;
    // An empty range makes the bar show that something is going on, without any share of it done.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    return bar;
}

} // namespace

// The widgets made here have no parent until the layouts below take them, so each must end up in
// one.
CustomizerWindow::CustomizerWindow(qcController& controller, QWidget* parent)
    : QDialog(parent),
      m_controller(controller),
      m_outline(new QLabel),
      m_title(new QLabel),
      m_stack(new QStackedWidget),
      m_back(new QPushButton(qLocalString("Back"))),
      m_next(new QPushButton(qLocalString("Next"))),
      m_cancel(new QPushButton(qLocalString("Cancel"))),
      m_help(new QPushButton(qLocalString("Help"))),
      m_uninstall(new QPushButton(qLocalString("Uninstall")))
{
    setWindowTitle(qLocalString("Quillmark R7 Customizer"));
    auto* picture = new QLabel;
    picture->setPixmap(QIcon(QStringLiteral(":/icons/customizer.svg")).pixmap(96, 96));
    picture->setAlignment(Qt::AlignHCenter);
    m_outline->setTextFormat(Qt::RichText);
    m_outline->setObjectName(QStringLiteral("outline"));
    m_outline->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_outline->setMinimumWidth(170);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // Relative to the desktop's own size, so that the title grows with it: 10 points become 13.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);
    m_title->setObjectName(QStringLiteral("title"));

    // Must come before the lookups that follow, which go through the table of pages that it fills.
    addPages();
    // Each of these pages comes from outcomePage and has a single label, so the first found is the
    // one whose text tells the outcome.
    for (const int page : {kFinishPage, kUninstalledPage, kInkwellSummaryPage, kInkwellFinishPage})
        m_outcomeTexts[page] = m_stack->widget(m_pageIndex[page])->findChild<QLabel*>();
    // The search page has two labels, its message and the processing line. The message is added
    // first, which is why it is the one found; a label put before it in textPage would be taken
    // instead.
    m_searching = m_stack->widget(m_pageIndex[kSearchPage])->findChild<QLabel*>();
    m_patchQuestion = m_stack->widget(m_pageIndex[kCopiesFoundPage])->findChild<QLabel*>();
    m_patchQuestion->setTextFormat(Qt::PlainText); // A folder's name is not markup.
    // Gives the outcome pages a text from the beginning. It needs the labels gathered above.
    setOutcome(true, {});
    setInkwellOutcome(1, {});

    auto* right = new QVBoxLayout;
    right->addWidget(m_title);
    right->addWidget(m_stack, 1);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(picture);
    left->addSpacing(12);
    left->addWidget(m_outline, 1);
    top->addLayout(left);
    top->addSpacing(12);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_help);
    buttons->addWidget(m_uninstall);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    // Return goes on, as Next does, on every page: the focus falls to another button as pages change and
    // buttons are disabled, and a button that has it would take Return. The others answer a click or Space.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(button == m_next);
    MakeDefaultButton(*m_next);
    ResizeWithinScreen(*this, {760, 500});

    connect(m_back, &QPushButton::clicked, this, [this] { m_controller.back(); });
    connect(m_next, &QPushButton::clicked, this, [this] { m_controller.next(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_controller.cancel(); });
    connect(m_uninstall, &QPushButton::clicked, this, [this] { m_controller.doUninstall(); });
    // The topic is asked for at each click rather than kept, so that Help follows the identity the
    // controller has by then.
    connect(m_help, &QPushButton::clicked, this,
            [this] { QMHelpContext::shared().showTopic(m_controller.secretIdentity()); });
    CommandActions::of(this).action(kEditSelectAll.id); // Ctrl+A, which the locations toggle.
    // Comes last: from here on the controller may call any of the setters, which rely on the pages
    // and labels being there.
    m_controller.setPages(this);
}

CustomizerWindow::~CustomizerWindow()
{
    // The controller outlives the window in ShowCustomizer, and must not go on calling one that is
    // gone.
    m_controller.setPages(nullptr);
}

// Every page is built once, up front, so the setters can write to a page long before it is shown.
// The stack begins on the page added first, the search page.
void CustomizerWindow::addPages()
{
    addPage(
        kSearchPage,
        textPage(qLocalString("Looking for Microsoft Word and the components of Quillmark on this computer…"),
                 true));
    addPage(kWelcomePage, textPage(qLocalString("This installer puts Quillmark R7 and the Inkwell add-in for "
                                                "Microsoft Word on this computer. Click Next to go on.")));
    addPage(kReadMePage,
            textPage(qLocalString(
                "Quillmark R7 keeps your references, their PDFs and your notes, and cites them in your "
                "documents. The Inkwell add-in brings Quillmark's citations into each Microsoft Word found "
                "on this computer; Help > Customizer in Quillmark adds or removes it later.")));
    addPage(kLicensePage, licensePage());
    addPage(kComponentsPage, componentsPage());
    addPage(kSummaryPage,
            textPage(qLocalString("Quillmark R7 is installed. Click Done to close the installer.")));
    addPage(kFinishPage, outcomePage()); // Its text tells how the change went.
    addPage(kUpdatingPage, textPage(qLocalString("Updating the components of Quillmark…"), true));
    addPage(kUninstalledPage, outcomePage());
    addPage(kWordRunningPage,
            textPage(qLocalString("Microsoft Word is running. Please quit it, then click Retry.")));
    addPage(kServicesPage, servicesPage());
    addPage(
        kUpdateWelcomePage,
        textPage(qLocalString("This update brings the copies of Quillmark R7 on this computer up to date, "
                              "each that you choose, and with each the Inkwell add-in and the content "
                              "files that you installed. Click Next to go on.")));
    // Left empty here; setPatchQuestion fills it for each copy.
    addPage(kCopiesFoundPage, textPage({}));
    addPage(kUpdatedPage, textPage(qLocalString("The update has finished. The install log, %@, tells which "
                                                "copies were updated.",
                                                QString::fromStdString(InstallLog::file().string()))));
    addPage(
        kNothingToUpdatePage,
        textPage(qLocalString("No copy of Quillmark R7 on this computer can be updated by this update.")));
    addPage(kWordsFoundPage, wordsFoundPage());
    addPage(kLocationsPage, locationsPage());
    addPage(kInkwellWelcomePage, inkwellPage());
    addPage(kInkwellSummaryPage, outcomePage()); // Its text tells whether a word processor took the add-in.
    addPage(kInkwellFinishPage, outcomePage());  // Its text tells whether the add-in could be removed.
}

void CustomizerWindow::addPage(int page, QWidget* widget)
{
    // The page numbers have gaps and the stack's indexes don't, hence the table: kReadMePage is 4
    // but is added third, and lies at index 2.
    m_pageIndex[page] = m_stack->addWidget(widget);
}

// The text, then for a busy page a moving bar and an empty line that tells what is being worked
// on. The stretch at the end keeps them at the top however tall the window is.
QWidget* CustomizerWindow::textPage(const QString& text, bool busy)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(text));
    if (busy) {
        layout->addWidget(busyBar());
        auto* processing = wrappedLabel({});
        // The line shows text such as file names, in which an angle bracket must not be read as
        // markup.
        processing->setTextFormat(Qt::PlainText);
        // The mark by which setProcessing finds the line among all the labels of the stack.
        processing->setProperty("processing", true);
        layout->addWidget(processing);
    }
    layout->addStretch();
    return page;
}

// With the install log a click away.
QWidget* CustomizerWindow::outcomePage()
{
    // The text is empty until setOutcome or setInkwellOutcome writes it.
    QWidget* page = textPage({});
    auto* show = new QPushButton(qLocalString("Show Install Log"));
    connect(show, &QPushButton::clicked, this, [this] {
        Platform::Workspace::open(
            QUrl::fromLocalFile(QString::fromStdString(InstallLog::file().string())), [this] {
                PresentError(wLocalString("No program could be found to open the install log."), this);
            });
    });
    auto* row = new QHBoxLayout;
    row->addWidget(show);
    row->addStretch();
    // Position 1 lies between the label and the stretch that textPage put after it, so the button
    // stays right below the text.
    qobject_cast<QVBoxLayout*>(page->layout())->insertLayout(1, row);
    return page;
}

QWidget* CustomizerWindow::licensePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* text = new QTextBrowser;
    text->setPlainText(
        qLocalString("Quillmark R7 is licensed to you for use on the computers you work on. You may install "
                     "it, and the Inkwell add-in, on each of them, and keep a copy for backup. You may not "
                     "sell or lend it, or pass on your license key. Quillmark is provided as it is, without "
                     "any warranty beyond what the law requires."));
    layout->addWidget(text, 1);
    m_agree = new QButtonGroup(page);
    auto* agree = new QRadioButton(qLocalString("I agree"));
    auto* disagree = new QRadioButton(qLocalString("I disagree"));
    // Disagreeing is the starting choice, so agreed() is false until the user picks the other
    // button.
    disagree->setChecked(true);
    // agreed() and the handler below both take id 0 as agreement, so the two ids must not be
    // swapped.
    m_agree->addButton(agree, 0);
    m_agree->addButton(disagree, 1);
    layout->addWidget(agree);
    layout->addWidget(disagree);
    // idClicked comes from the user's clicks alone; the choice set above is not reported to the
    // controller.
    connect(m_agree, &QButtonGroup::idClicked, this, [this](int id) { m_controller.agreeChange(id == 0); });
    return page;
}

QWidget* CustomizerWindow::componentsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        wrappedLabel(qLocalString("Tick the components to install, and untick those to remove.")));
    m_components = new QTreeView;
    // The view doesn't own the model, which belongs to the controller; this is one more reason for
    // the controller to outlive the window.
    m_components->setModel(&m_controller.componentModel());
    m_components->setRootIsDecorated(true);
    // Spares the view from measuring every row, which holds as long as all rows are equally high.
    m_components->setUniformRowHeights(true);
    // The components as wide as their names; their descriptions take the rest, cut short where the window is
    // narrower than they are, and whole in their tooltips.
    m_components->header()->setSectionResizeMode(ComponentModel::Component, QHeaderView::ResizeToContents);
    m_components->header()->setSectionResizeMode(ComponentModel::Info, QHeaderView::Stretch);
    layout->addWidget(m_components, 1);
    return page;
}

QWidget* CustomizerWindow::wordsFoundPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_wordsFound = wrappedLabel({});
    layout->addWidget(m_wordsFound);
    auto* alternate = new QPushButton(qLocalString("Alternate Locations…"));
    connect(alternate, &QPushButton::clicked, this, [this] { m_controller.skipToAltINKW(); });
    auto* row = new QHBoxLayout;
    row->addWidget(alternate);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

QWidget* CustomizerWindow::locationsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(
        qLocalString("The Inkwell add-in goes into the startup folder of each Microsoft Word listed. Add a "
                     "copy of Word that was not found, or choose another startup folder for one.")));
    // The page owns the model. The columns are version, Word and startup folder, and
    // reloadLocations reads the last two back by their numbers.
    m_locationRows = new QStandardItemModel(0, 3, page);
    m_locationRows->setHorizontalHeaderLabels(
        {qLocalString("Version"), qLocalString("Microsoft Word"), qLocalString("Startup Folder")});
    m_locations = new ManagerSelectAll;
    m_locations->setModel(m_locationRows);
    m_locations->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_locations->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The table only shows the records; they are changed through the controller, by the buttons
    // below.
    m_locations->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Leaves the start and the end of a long path readable, and with them the program's or
    // folder's name. The whole path is in the tooltip.
    m_locations->setTextElideMode(Qt::ElideMiddle);
    m_locations->setWordWrap(false);
    m_locations->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_locations->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_locations->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_locations->verticalHeader()->hide();
    layout->addWidget(m_locations, 1);
    auto* add = new QPushButton(qLocalString("Add…"));
    m_remove = new QPushButton(qLocalString("Remove…"));
    m_change = new QPushButton(qLocalString("Change…"));
    m_reset = new QPushButton(qLocalString("Reset"));
    auto* row = new QHBoxLayout;
    for (QPushButton* button : {add, m_remove, m_change, m_reset})
        row->addWidget(button);
    row->addStretch();
    layout->addLayout(row);
    connect(add, &QPushButton::clicked, this, [this] { m_controller.askUserForWord(); });
    // The row is looked up at the click, as the table may have been filled anew since the button
    // was made.
    connect(m_remove, &QPushButton::clicked, this, [this] { m_controller.doACminus(selectedLocation()); });
    connect(m_change, &QPushButton::clicked, this, [this] { m_controller.doACchange(selectedLocation()); });
    connect(m_reset, &QPushButton::clicked, this, [this] { m_controller.doACReset(selectedLocation()); });
    // Must come after setModel, which gives the view a new selection model; a connection to the
    // earlier one would report nothing.
    connect(m_locations->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CustomizerWindow::updateLocationButtons);
    // Nothing is selected yet and no signal has come, so the buttons are set by hand.
    updateLocationButtons();
    return page;
}

// The same group of question and two buttons is built twice, each time with the controller's
// setter that it should call.
QWidget* CustomizerWindow::servicesPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // One or the other: the desktop lists an entry of the user's beside everyone's.
    const auto levels = [this](const QString& question, auto setLevels) {
        auto* group = new QWidget;
        auto* choice = new QVBoxLayout(group);
        choice->setContentsMargins({});
        choice->addWidget(wrappedLabel(question));
        auto* user = new QRadioButton(qLocalString("For me"));
        auto* system = new QRadioButton(qLocalString("For everyone who uses this computer"));
        // A group for each question, so that choosing in one doesn't clear the choice in the
        // other.
        auto* buttons = new QButtonGroup(group);
        buttons->addButton(user);
        buttons->addButton(system);
        // Set before the connection below, so the controller isn't told. This agrees with the
        // levels that Components starts with: the user's on, the system's off.
        user->setChecked(true);
        choice->addWidget(user);
        choice->addWidget(system);
        // One connection serves both buttons, since choosing the other one unticks this one: "For
        // me" sends true and false, "For everyone" sends false and true.
        connect(user, &QRadioButton::toggled, this,
                [this, setLevels](bool forMe) { (m_controller.*setLevels)(forMe, !forMe); });
        return group;
    };
    m_servicesChoice =
        levels(qLocalString("Where should Quillmark Find and Cite appear in the desktop's menus?"),
               &qcController::setServicesLevels);
    m_spotlightChoice = levels(qLocalString("Who should the desktop's search open Quillmark references for?"),
                               &qcController::setSpotlightLevels);
    layout->addWidget(m_servicesChoice);
    layout->addSpacing(layout->spacing() * 2);
    layout->addWidget(m_spotlightChoice);
    layout->addStretch();
    return page;
}

QWidget* CustomizerWindow::inkwellPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(qLocalString(
        "Quillmark Inkwell cites your references in Microsoft Word. What would you like to do?")));
    m_inkwellChoice = new QButtonGroup(page);
    // The position is the id that inkwellChoice answers: 0 installs, 1 leads to the locations, 2
    // uninstalls. The order can't be changed without changing what the controller does.
    const QString choices[] = {qLocalString("Install Quillmark Inkwell"),
                               qLocalString("Choose alternate locations for Inkwell"),
                               qLocalString("Uninstall Quillmark Inkwell")};
    for (int id = 0; id < 3; ++id) {
        auto* button = new QRadioButton(choices[id]);
        // The first is ticked from the start, so there is always an answer.
        button->setChecked(id == 0);
        m_inkwellChoice->addButton(button, id);
        layout->addWidget(button);
    }
    layout->addStretch();
    return page;
}

void CustomizerWindow::showPage(int page)
{
    // A number that has no page leaves the one shown in place.
    if (const auto found = m_pageIndex.find(page); found != m_pageIndex.end())
        m_stack->setCurrentIndex(found->second);
}

// Looks up the table the other way round, from the stack's index to the page's number.
int CustomizerWindow::shownPage() const
{
    for (const auto& [page, index] : m_pageIndex)
        if (index == m_stack->currentIndex())
            return page;
    return kNoPage;
}

void CustomizerWindow::setBack(bool enabled, const QString& title)
{
    m_back->setEnabled(enabled);
    m_back->setText(title);
}

void CustomizerWindow::setNext(bool enabled, const QString& title)
{
    m_next->setEnabled(enabled);
    m_next->setText(title);
}

void CustomizerWindow::setCancelEnabled(bool enabled)
{
    m_cancel->setEnabled(enabled);
}

void CustomizerWindow::setHelpVisible(bool visible)
{
    m_help->setVisible(visible);
}

void CustomizerWindow::setUninstallShown(bool visible, bool enabled)
{
    m_uninstall->setVisible(visible);
    m_uninstall->setEnabled(enabled);
}

void CustomizerWindow::setOutline(const QStringList& labels, int current)
{
    // Kept so that changeEvent can build the text again without asking the controller.
    m_outlineLabels = labels;
    m_outlineCurrent = current;
    // The steps to come are dimmed, their text part of the way to the window's colour, so that they read
    // against it whether it is light or dark: the rich text holds the colour, and is made again when the
    // palette changes.
    const QColor text = palette().color(QPalette::WindowText);
    const QColor window = palette().color(QPalette::Window);
    constexpr float kInk = 0.55F;
    // Mixes one colour channel, 0 to 1. Black text on a white window gives 0 × 0.55 + 1 × 0.45 =
    // 0.45, a middle grey; white on black gives 0.55.
    const auto mix = [](float ink, float paper) { return ink * kInk + paper * (1 - kInk); };
    const QString dim = QColor::fromRgbF(mix(text.redF(), window.redF()), mix(text.greenF(), window.greenF()),
                                         mix(text.blueF(), window.blueF()))
                            .name();
    QString html;
    // With four steps and current 2, the first two get a coloured bullet, the third is bold
    // throughout and the last is dimmed. A current of -1 dims them all.
    for (int line = 0; line < labels.size(); ++line) {
        // The labels go into rich text, where a bare & or < would be read as markup.
        const QString label = labels[line].toHtmlEscaped();
        if (line < current)
            html += QStringLiteral(
                        "<p style='margin-bottom:8px'><b style='color:#0080b5'>•</b>&nbsp;&nbsp;%1</p>")
                        .arg(label);
        else if (line == current)
            html += QStringLiteral("<p style='margin-bottom:8px'><b><span "
                                   "style='color:#0080b5'>•</span>&nbsp;&nbsp;%1</b></p>")
                        .arg(label);
        else
            html +=
                QStringLiteral("<p style='margin-bottom:8px; color:%1'>•&nbsp;&nbsp;%2</p>").arg(dim, label);
    }
    m_outline->setText(html);
}

void CustomizerWindow::setTitle(const QString& title)
{
    m_title->setText(title);
}

void CustomizerWindow::setWordsFound(const QString& text)
{
    m_wordsFound->setText(text);
}

void CustomizerWindow::setSearching(const QString& text)
{
    m_searching->setText(text);
}

void CustomizerWindow::setPatchQuestion(const QString& text)
{
    // The question can hold a folder's path, which has no spaces to break at.
    setWrapped(*m_patchQuestion, text);
}

// A path wider than the page wraps within it, rather than widening the window.
void CustomizerWindow::setWrapped(QLabel& label, const QString& text) const
{
    // The room is worked out from the stack and the shown page, as a page not shown yet may not
    // have its width. The label's own page need not be the shown one, but the pages' layouts have
    // the same default margins. A stack 500 wide with margins of 9 leaves 482.
    const QMargins margins = m_stack->currentWidget()->layout()->contentsMargins();
    label.setText(Wrappable(text, label.fontMetrics(), m_stack->width() - margins.left() - margins.right()));
}

// Painted at once: the steps that set it keep the window from painting until they are done.
void CustomizerWindow::setProcessing(const QString& text)
{
    // Both busy pages have such a line, and both are set, so it doesn't matter which of them is
    // shown.
    for (QLabel* label : m_stack->findChildren<QLabel*>())
        if (label->property("processing").toBool()) {
            setWrapped(*label, text);
            label->parentWidget()->layout()->activate(); // Its lines take their room now, too.
            label->repaint();
        }
}

// Writes all three pages that can end a change, whichever the controller goes on to show. The
// reason is added to the texts for failure only.
void CustomizerWindow::setOutcome(bool succeeded, const QString& reason)
{
    const QString log = QString::fromStdString(InstallLog::file().string());
    // The space comes with the reason, so that a text without one doesn't end in a blank.
    const QString why = reason.isEmpty() ? QString() : ' ' + reason;
    m_outcomeTexts[kFinishPage]->setText(
        succeeded
            ? qLocalString(
                  "The components you chose have been installed or removed. The install log, %@, holds "
                  "the details.",
                  log)
            : qLocalString(
                  "Some components could not be installed or removed. The install log, %@, tells which.",
                  log) +
                  why);
    m_outcomeTexts[kUninstalledPage]->setText(
        succeeded
            ? qLocalString("The external components of Quillmark have been removed from this computer.")
            : qLocalString(
                  "Some components of Quillmark could not be removed. The install log, %@, tells which.",
                  log) +
                  why);
    m_outcomeTexts[kInkwellFinishPage]->setText(
        succeeded ? qLocalString("Quillmark Inkwell has been removed from this computer.")
                  : qLocalString("Quillmark Inkwell could not be removed from this computer. The install "
                                 "log, %@, tells why.",
                                 log) +
                        why);
}

// Kept apart from setOutcome because there are three results here. The reason goes with a failure
// alone; where no Word was found, the text itself says what to do.
void CustomizerWindow::setInkwellOutcome(int answer, const QString& reason)
{
    const QString why = reason.isEmpty() ? QString() : ' ' + reason;
    m_outcomeTexts[kInkwellSummaryPage]->setText(
        answer == 1 ? qLocalString("The Inkwell add-in is installed. Click Done to close the Customizer.")
        : answer == -1
            ? qLocalString("No Microsoft Word was found on this computer, so the Inkwell add-in was not "
                           "installed. To install it, choose alternate locations for Inkwell and add the "
                           "Microsoft Word that should have it.")
            : qLocalString("The Inkwell add-in could not be installed. The install log, %@, tells why.",
                           QString::fromStdString(InstallLog::file().string())) +
                  why);
}

void CustomizerWindow::setServicesChoiceEnabled(bool enabled)
{
    m_servicesChoice->setEnabled(enabled);
}

void CustomizerWindow::setSpotlightChoiceEnabled(bool enabled)
{
    m_spotlightChoice->setEnabled(enabled);
}

bool CustomizerWindow::agreed() const
{
    return m_agree->checkedId() == 0;
}

int CustomizerWindow::inkwellChoice() const
{
    return m_inkwellChoice->checkedId();
}

void CustomizerWindow::reloadComponents()
{
    // No rows are copied, since the view reads the controller's model directly; the groups are
    // only opened, so that their members can be seen.
    m_components->expandAll();
}

void CustomizerWindow::reloadLocations()
{
    // The row the user worked on stays selected: the same record, or the same Word with the startup
    // folder that was just changed, removed or reset.
    const int selected = selectedLocation();
    // Both texts are read before the rows are removed, as that deletes the items that hold them.
    const QString word = selected >= 0 ? m_locationRows->item(selected, 1)->text() : QString();
    const QString startup = selected >= 0 ? m_locationRows->item(selected, 2)->text() : QString();
    // Removes the rows only; clearing the model would take the column headers too.
    m_locationRows->removeRows(0, m_locationRows->rowCount());
    int reselect = -1;
    for (const QString& record : m_controller.locations()) {
        // A record holds the Word, its startup folder and its version, in that order, while the
        // table shows the version first. A field that is missing comes out empty.
        const QStringList fields = record.split(QStringLiteral("|||"));
        QList<QStandardItem*> row;
        row << new QStandardItem(qcController::versionName(fields.value(2)))
            << new QStandardItem(fields.value(0)) << new QStandardItem(fields.value(1));
        for (QStandardItem* item : row)
            item->setToolTip(item->text());
        m_locationRows->appendRow(row);
        // The first row of the same Word is taken, and a later one replaces it only if its startup
        // folder matches as well. Having worked on A with s2 among the rows A s1 and A s2, the
        // first row is noted and then the second. If s2 is no longer listed, the first stays.
        if (!word.isEmpty() && fields.value(0) == word && (reselect < 0 || fields.value(1) == startup))
            reselect = m_locationRows->rowCount() - 1;
    }
    if (reselect >= 0)
        m_locations->selectRow(reselect);
    // The buttons depend on the controller's records as well as on the selection, so they are set
    // even when no row was selected again.
    updateLocationButtons();
}

// Answers a row only when exactly one is selected. Several count as none, since the buttons that
// use it work on a single record.
int CustomizerWindow::selectedLocation() const
{
    const QModelIndexList rows = m_locations->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().row() : -1;
}

void CustomizerWindow::updateLocationButtons()
{
    // The row can be -1, and the controller is asked about it all the same. Remove and Reset are
    // for the locations it calls the user's; Change is open to any single row.
    const int row = selectedLocation();
    const bool userSet = m_controller.isUserLocation(row);
    m_remove->setEnabled(userSet);
    m_reset->setEnabled(userSet);
    m_change->setEnabled(row >= 0);
}

void CustomizerWindow::repaintNow()
{
    repaint();
}

void CustomizerWindow::closeWizard()
{
    // Marks the window as closing and tells whether it was already, so that a second call does
    // nothing and done() runs once.
    if (std::exchange(m_closing, true))
        return;
    done(m_controller.resultCode());
}

void CustomizerWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        setOutline(m_outlineLabels, m_outlineCurrent);
}

// Closing the window cancels, where Cancel can; on the last page, where nothing is left to cancel, it ends
// the wizard.
void CustomizerWindow::reject()
{
    // The wizard is on its way out already; the controller must not be told to cancel as well.
    if (m_closing)
        return;
    // Escape and the title bar's close button come here too, through QDialog. Cancel's state
    // stands for whether there is something to cancel, so setCancelEnabled also decides what
    // closing the window does.
    if (m_cancel->isEnabled())
        m_controller.cancel();
    else
        m_controller.closeAtEnd();
}

int ShowCustomizer(int modeCharacter, QWidget* parent)
{
    // Declared before the window and so alive after it: the window's destructor calls the
    // controller, and the result is read once the window is gone.
    qcController controller;
    // The parent may close while the wizard is up, as at Quit, and take the wizard with it.
    const QPointer<CustomizerWindow> window = new CustomizerWindow(controller, parent);
    // Modal from the start: a window that is shown already doesn't become modal by exec(), and the other
    // windows would go on taking clicks and keys meanwhile.
    window->setWindowModality(Qt::ApplicationModal);
    QMHelpContext::setSecretIdentity(window, controller.secretIdentity());
    // The function holds the guarded pointer rather than the window, so a line logged after the
    // window has gone is dropped. It stays in force until ShowCustomizer returns.
    const InstallLog::ScopedProcessingLine processing([window](const QString& text) {
        if (window)
            window->setProcessing(text);
    });
    // Shown before the controller starts, so that its first steps have a window to paint their
    // progress in.
    window->show();
    controller.start(modeCharacter);
    // Set a second time because the controller's identity can depend on the mode it was just
    // started with.
    if (window)
        QMHelpContext::setSecretIdentity(window, controller.secretIdentity());
    // The wizard may have been closed, or deleted with its parent, while it was starting. A closed
    // one must not reach exec(), which would show it again.
    if (window && window->isVisible())
        window->exec();
    // Closing only hides the dialog, so it is deleted here; if the parent took it already, the
    // pointer is null and nothing happens.
    delete window;
    return controller.resultCode();
}

} // namespace Customizer
