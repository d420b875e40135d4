#include "support/ApplicationFont.h"
#include "support/ButtonLayoutStyle.h"
#include "support/Colours.h"
#include "support/Mnemonics.h"
#include "support/NextDialog.h"
#include "widgets/alerts/AlertDialog.h"
#include "widgets/forms/ActionRerouter.h"
#include "widgets/forms/DefaultButton.h"
#include "widgets/forms/WrappingCheckBox.h"
#include "widgets/highlighting/SearchTermHighlights.h"
#include "widgets/prefs/AppearancePreferences.h"
#include "widgets/splitters/AutomaticSplitterDelegate.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

TEST(ActionRerouter, ReportsTheUsersChangesInTheAttachedViewWhileOn)
{
    QWidget page, otherPage;
    QCheckBox box(&page);
    QLineEdit name(&page);
    ActionRerouter rerouter;
    const QSignalSpy changes(&rerouter, &ActionRerouter::controlChanged);
    rerouter.attachView(page);
    box.click();
    rerouter.beginRerouting();
    box.click();
    name.setText("a");
    QTest::keyClicks(&name, "/");
    rerouter.attachView(otherPage);
    box.click();
    EXPECT_EQ(changes.count(), 2);
}

TEST(AutomaticSplitter, ReopensAtItsSizeWithinItsLimits)
{
    QSplitter splitter;
    new QWidget(&splitter);
    auto& pane = *new QWidget(&splitter);
    pane.setMinimumWidth(100);
    auto& delegate = *new AutomaticSplitterDelegate(splitter, pane);
    splitter.resize(800, 300);
    delegate.setUserViewConstraints(200);
    delegate.setAutomaticViewSize(250);
    splitter.show();
    EXPECT_EQ(delegate.automaticViewSize(), 250);
    EXPECT_FALSE(delegate.validAutomaticViewSize(700));

    // Closed, it folds away behind its divider, counts for nothing in the splitter's least, and takes no
    // keys.
    QTest::mouseDClick(splitter.handle(1), Qt::LeftButton);
    EXPECT_FALSE(delegate.automaticViewOpen());
    EXPECT_TRUE(splitter.handle(1)->isVisible());
    EXPECT_EQ(splitter.sizes()[1], 0);
    EXPECT_FALSE(pane.isEnabled());
    EXPECT_LT(splitter.minimumSizeHint().width(), 250);
    delegate.lock();
    delegate.openAutomaticView();
    EXPECT_FALSE(delegate.automaticViewOpen());
    delegate.unlock();
    QTest::mouseDClick(splitter.handle(1), Qt::LeftButton);
    EXPECT_EQ(delegate.automaticViewSize(), 250);
    EXPECT_EQ(splitter.sizes()[1], 250);
    EXPECT_TRUE(pane.isEnabled());
    EXPECT_GE(splitter.minimumSizeHint().width(), 300);

    delegate.closeAutomaticView();
    delegate.setAutomaticViewConstraints(300);
    delegate.openAutomaticView();
    EXPECT_EQ(delegate.automaticViewSize(), 300);
}

// A pane closed before it was ever given a size opens as large as it asks to be, not folded.
TEST(AutomaticSplitter, OpensAPaneNeverSizedAtTheSizeItAsks)
{
    QSplitter splitter(Qt::Vertical);
    auto& pane = *new QWidget(&splitter);
    (new QVBoxLayout(&pane))->addWidget(new QTextEdit);
    new QWidget(&splitter);
    auto& delegate = *new AutomaticSplitterDelegate(splitter, pane);
    delegate.closeAutomaticView();
    splitter.resize(300, 400);
    splitter.show();
    ASSERT_EQ(splitter.sizes()[0], 0);
    delegate.openAutomaticView();
    EXPECT_EQ(splitter.sizes()[0], pane.sizeHint().height());
}

// The divider is dragged by the mouse, from where it stands to x in the splitter.
void DragDivider(QSplitter& splitter, int x)
{
    QSplitterHandle& handle = *splitter.handle(1);
    const QPoint middle = handle.rect().center();
    QTest::mousePress(&handle, Qt::LeftButton, {}, middle);
    QTest::mouseMove(&handle, handle.mapFrom(&splitter, QPoint(x + middle.x(), middle.y())));
    QTest::mouseRelease(&handle, Qt::LeftButton, {},
                        handle.mapFrom(&splitter, QPoint(x + middle.x(), middle.y())));
}

TEST(AutomaticSplitter, ADragPastHalfItsLeastClosesThePaneAndADragOutOpensIt)
{
    QSplitter splitter;
    auto& pane = *new QWidget(&splitter);
    pane.setMinimumWidth(100);
    new QWidget(&splitter);
    auto& delegate = *new AutomaticSplitterDelegate(splitter, pane);
    delegate.setCollapsibleByDrag(true);
    splitter.resize(800, 300);
    delegate.setAutomaticViewSize(200);
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    QSignalSpy changes(&delegate, &AutomaticSplitterDelegate::automaticViewOpenChanged);

    // Short of half its least, it stops at its least and stays open.
    DragDivider(splitter, 70);
    EXPECT_TRUE(delegate.automaticViewOpen());
    EXPECT_EQ(splitter.sizes()[0], 100);
    DragDivider(splitter, 200);
    DragDivider(splitter, 30);
    EXPECT_FALSE(delegate.automaticViewOpen());
    EXPECT_EQ(splitter.sizes()[0], 0);
    EXPECT_FALSE(pane.isEnabled());
    EXPECT_EQ(delegate.closedSize(), 200) << "the size it had before the drag";
    EXPECT_LT(splitter.minimumSizeHint().width(), 100) << "folded as a closed pane is";

    // From a closed pane's divider, a short drag leaves it closed; a longer one opens it where it is let go.
    DragDivider(splitter, 20);
    EXPECT_FALSE(delegate.automaticViewOpen());
    EXPECT_EQ(splitter.sizes()[0], 0);
    DragDivider(splitter, 150);
    EXPECT_TRUE(delegate.automaticViewOpen());
    EXPECT_EQ(delegate.automaticViewSize(), 150);
    EXPECT_TRUE(pane.isEnabled());
    EXPECT_EQ(changes.count(), 2);

    // Where it can't be dragged shut, a drag stops at its least.
    delegate.setCollapsibleByDrag(false);
    DragDivider(splitter, 10);
    EXPECT_TRUE(delegate.automaticViewOpen());
    EXPECT_EQ(splitter.sizes()[0], 100);
}

TEST(DefaultButton, IsWhatReturnPressesWhetherMadeBeforeOrAfterItIsInTheDialog)
{
    for (const bool beforeInDialog : {true, false}) {
        QDialog dialog;
        auto* field = new QLineEdit;
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
        QPushButton* update = buttons->addButton("Update", QDialogButtonBox::AcceptRole);
        if (beforeInDialog)
            MakeDefaultButton(*update);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(field);
        layout->addWidget(buttons);
        if (!beforeInDialog)
            MakeDefaultButton(*update);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QTimer::singleShot(0, [&] {
            QTest::keyClick(field, Qt::Key_Return);
            if (dialog.isVisible())
                dialog.done(-1);
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted) << (beforeInDialog ? "made before" : "made after");
    }
}

// Tab from the field goes through every button of the row as it stands from the left and back, whatever the
// box was given first and whenever and however the desktop orders them, where Tab into a box whose standard
// buttons came first went past them; Return still presses the default button and Escape cancels.
TEST(ButtonBoxFocus, TabGoesThroughEveryButtonOfTheRowFromTheLeft)
{
    using Buttons = std::vector<std::pair<QString, QDialogButtonBox::ButtonRole>>;
    struct Row {
        const char* name;
        QDialogButtonBox::StandardButtons standard;
        Buttons before, afterShowing;
    };
    const Row rows[] = {
        {"standard buttons",
         QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
         {},
         {}},
        {"own buttons after Cancel and Help",
         QDialogButtonBox::Cancel | QDialogButtonBox::Help,
         {{"Skip", QDialogButtonBox::ActionRole}, {"Keep", QDialogButtonBox::AcceptRole}},
         {}},
        {"a question's three",
         QDialogButtonBox::NoButton,
         {{"Save", QDialogButtonBox::AcceptRole},
          {"Don't Save", QDialogButtonBox::DestructiveRole},
          {"Cancel", QDialogButtonBox::RejectRole}},
         {}},
        {"buttons added once it shows",
         QDialogButtonBox::Close,
         {{"Find", QDialogButtonBox::AcceptRole}},
         {{"Previous", QDialogButtonBox::ActionRole}, {"Next", QDialogButtonBox::ActionRole}}},
    };
    for (const auto order :
         {QDialogButtonBox::WinLayout, QDialogButtonBox::MacLayout, QDialogButtonBox::KdeLayout,
          QDialogButtonBox::GnomeLayout, QDialogButtonBox::AndroidLayout}) {
        ButtonLayoutStyle style(order);
        for (const Row& row : rows) {
            const std::string name = row.name + (" in layout " + std::to_string(order));
            QDialog dialog;
            auto* field = new QLineEdit;
            auto* buttons = new QDialogButtonBox;
            buttons->setStyle(&style);
            buttons->setStandardButtons(row.standard);
            for (const auto& [text, role] : row.before)
                buttons->addButton(text, role);
            auto* layout = new QVBoxLayout(&dialog);
            layout->addWidget(field);
            layout->addWidget(buttons);
            QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            for (const auto& [text, role] : row.afterShowing)
                buttons->addButton(text, role);
            QApplication::processEvents();

            EXPECT_THAT(KeyboardFaults(dialog), testing::IsEmpty()) << name;
            QList<QAbstractButton*> shown = buttons->buttons();
            std::ranges::sort(shown, {}, &QWidget::x);
            QStringList fromTheLeft, tabbed;
            for (const QAbstractButton* button : shown)
                fromTheLeft << button->text();
            field->setFocus(Qt::TabFocusReason);
            for (qsizetype press = 0; press <= shown.size(); ++press) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget()))
                    tabbed << button->text();
            }
            EXPECT_EQ(tabbed, fromTheLeft) << name;
            EXPECT_EQ(QApplication::focusWidget(), field) << name;

            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << name;
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            QTest::keyClick(field, Qt::Key_Escape);
            EXPECT_FALSE(dialog.isVisible()) << name;
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << name;
        }
    }
}

TEST(AlertDialog, EscapeNeverDiscardsChanges)
{
    OnNextDialog([](QDialog& dialog) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(RunAlertDialog({.text = L"Save?", .buttons = {L"Save", L"Don't Save"}}).button, 0);
}

// Every button and check box of an alert has a key of its own, though its caller titles it without one, and
// the key presses it; an "&" of a title is shown as it stands.
TEST(AlertDialog, EachButtonAndCheckBoxHasAKeyOfItsOwn)
{
    const struct {
        Alert alert;
        Qt::Key key;
        int pressed;
        QStringList shown;
    } cases[] = {
        {{.text = L"Save?", .buttons = {L"Save", L"Don't Save", L"Cancel"}},
         Qt::Key_D,
         1,
         {"&Save", "&Don't Save", "&Cancel"}},
        {{.text = L"Delete?", .buttons = {L"Yes", L"No"}, .checkBox = L"Don't ask again"},
         Qt::Key_N,
         1,
         {"&Yes", "&No", "&Don't ask again"}},
        {{.text = L"Go on?", .buttons = {L"Continue", L"Cancel", L"Change Settings"}},
         Qt::Key_S,
         2,
         {"&Continue", "C&ancel", "Change &Settings"}},
        {{.text = L"Sync?", .buttons = {L"Save & Sync", L"Sync", L"?"}},
         Qt::Key_Y,
         1,
         {"&Save && Sync", "S&ync", "?"}},
        {{.text = L"Done."}, Qt::Key_O, 0, {"&OK"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.shown.join(' ').toStdString());
        OnNextDialog([&](QDialog& dialog) {
            EXPECT_THAT(SharedMnemonics(dialog), testing::IsEmpty());
            QStringList shown;
            for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
                shown << button->text();
            EXPECT_THAT(shown, testing::UnorderedElementsAreArray(each.shown));
            QTest::keyClick(&dialog, each.key, Qt::AltModifier);
        });
        EXPECT_EQ(RunAlertDialog(each.alert).button, each.pressed);
    }
}

// The icon beside an alert's text is as tall as two lines of it and more at any size of text, where it stayed
// 40 pixels, less than two lines of a large font.
TEST(AlertDialog, ItsIconGrowsWithItsText)
{
    for (const int pixels : {0, 40}) {
        const std::optional<ApplicationFont> font =
            pixels > 0 ? std::make_optional<ApplicationFont>(pixels) : std::nullopt;
        OnNextDialog([pixels](QDialog& dialog) {
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                if (!label->pixmap().isNull())
                    EXPECT_GE(label->height(), 2 * label->fontMetrics().height()) << pixels;
            }
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        RunAlertDialog({.kind = Alert::Kind::Information, .text = L"No duplicate references were found."});
    }
}

TEST(AlertDialog, ButtonsStandInTheDesktopsOrderOfTheirRoles)
{
    const auto shownOrder = [](std::vector<std::wstring> buttons) {
        QStringList order;
        OnNextDialog([&order](QDialog& dialog) {
            QList<QPushButton*> shown = dialog.findChildren<QPushButton*>();
            std::ranges::sort(shown, {},
                              [](QPushButton* button) { return button->mapToGlobal(QPoint()).x(); });
            for (QPushButton* button : shown)
                order << button->text();
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        EXPECT_EQ(RunAlertDialog({.text = L"Save?", .buttons = std::move(buttons)}).button, 0);
        return order;
    };
    const QStringList order = shownOrder({L"Save", L"Cancel", L"Don't Save"});
    EXPECT_EQ(order.size(), 3);
    EXPECT_EQ(shownOrder({L"Save", L"Don't Save", L"Cancel"}), order);
}

// Tab reaches each button of a question of three, however the desktop orders them, where on those that put
// Save last it never reached Save; Escape is still Cancel.
TEST(AlertDialog, TabReachesEachButtonOfAQuestionHoweverTheDesktopOrdersThem)
{
    const QString style = QApplication::style()->name();
    for (const auto order : {QDialogButtonBox::WinLayout, QDialogButtonBox::MacLayout,
                             QDialogButtonBox::KdeLayout, QDialogButtonBox::GnomeLayout}) {
        QApplication::setStyle(new ButtonLayoutStyle(order));
        OnNextDialog([order](QDialog& dialog) {
            EXPECT_THAT(ButtonsThatTabMisses(dialog), testing::IsEmpty()) << "layout " << order;
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(RunAlertDialog({.text = L"Save?", .buttons = {L"Save", L"Don't Save", L"Cancel"}}).button,
                  2)
            << "layout " << order;
    }
    QApplication::setStyle(style);
}

TEST(AlertDialog, AWordWiderThanALineWrapsInsteadOfBeingCut)
{
    const std::wstring address =
        L"http://127.0.0.1:8443/viewsharedgroup?partnerApp=Quillmark&token=" + std::wstring(90, L'7');
    for (const std::wstring& text : {address, L"Not opened\n\n" + address + L" " + address}) {
        OnNextDialog([](QDialog& dialog) {
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                if (label->text().isEmpty())
                    continue;
                const QRect laidOut = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                                        Qt::TextWordWrap, label->text());
                EXPECT_LE(laidOut.width(), label->width()) << label->text().toStdString();
            }
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        RunAlertDialog({.text = text});
    }
}

// A file's name in quotes stays on one line, wherever the text before it ends, where a line broke after its
// hyphen: "“paper-" and "fn2.docx”".
TEST(AlertDialog, ANameInQuotesIsNotBrokenAtItsHyphen)
{
    std::wstring text = L"Save";
    for (int words = 0; words < 24; ++words, text += L" ab") {
        QStringList lines;
        OnNextDialog([&lines](QDialog& dialog) {
            const QLabel* label = nullptr;
            for (const QLabel* each : dialog.findChildren<QLabel*>())
                label = each->text().contains("paper") ? each : label;
            ASSERT_TRUE(label);
            QTextLayout layout(label->text(), label->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(label->width());
                lines << label->text().mid(line.textStart(), line.textLength());
            }
            layout.endLayout();
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        RunAlertDialog({.text = text + L" the changes to “paper-fn2.docx”?"});
        EXPECT_TRUE(std::ranges::any_of(lines, [](const QString& line) {
            return line.contains("paper-") && line.contains("fn2.docx");
        })) << lines.join('|').toStdString();
    }
}

// What follows the first blank line, of either kind of line break, explains the bold question before it; an
// explanation of ten lines or more is a report, shown whole in a view that scrolls rather than as a label
// that would take the alert past the screen.
TEST(AlertDialog, ShowsTheExplanationBelowTheQuestionAndALongReportInAScrollingView)
{
    const auto lines = [](int count) {
        std::wstring text;
        for (int line = 1; line <= count; ++line)
            text += (line > 1 ? L"\r" : L"") + std::wstring(L"file ") + std::to_wstring(line) + L".ris";
        return text;
    };
    const struct {
        std::wstring text;
        QStringList labels;
        bool bold;
        QString report;
    } cases[] = {
        {L"Delete the group?\r\rIts references stay.",
         {"Delete the group?", "Its references stay."},
         true,
         {}},
        {L"Delete the group?\n\nIts references stay.",
         {"Delete the group?", "Its references stay."},
         true,
         {}},
        {L"Done.", {"Done."}, false, {}},
        {L"Not imported:\r\r" + lines(9),
         {"Not imported:", QString::fromStdWString(lines(9)).replace('\r', '\n')},
         true,
         {}},
        {L"Not imported:\r\r" + lines(10),
         {"Not imported:"},
         true,
         QString::fromStdWString(lines(10)).replace('\r', '\n')},
    };
    for (const auto& [text, labels, bold, report] : cases) {
        SCOPED_TRACE(QString::fromStdWString(text).toStdString());
        OnNextDialog([&](QDialog& dialog) {
            QStringList shown;
            std::vector<bool> bolds;
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                if (label->pixmap().isNull()) {
                    shown << label->text().remove(QChar(0x200B));
                    bolds.push_back(label->font().bold());
                }
            }
            EXPECT_EQ(shown, labels);
            ASSERT_FALSE(bolds.empty());
            EXPECT_EQ(bolds.front(), bold);
            const auto* view = dialog.findChild<QPlainTextEdit*>();
            EXPECT_EQ(view ? view->toPlainText() : QString(), report);
            if (view) {
                EXPECT_TRUE(view->isReadOnly());
                EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::NoWrap);
                EXPECT_LT(dialog.height(), dialog.screen()->availableGeometry().height() / 2);
            }
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        RunAlertDialog({.text = text});
    }
}

// How far from the side of its box a check box's text begins: the first column past the box that its letters
// are drawn in.
int TextOffsetBesideBox(QCheckBox& box)
{
    const QImage image = box.grab().toImage();
    const QColor ground = box.palette().color(QPalette::Window);
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    const bool fromRight = box.layoutDirection() == Qt::RightToLeft;
    for (int offset = indicator.width(); offset < image.width(); ++offset) {
        const int x = fromRight ? image.width() - 1 - offset : offset;
        if (MostStrayFrom(image, QRect(x, 0, 1, image.height()), ground) > 96)
            return offset;
    }
    return -1;
}

// A check box whose text goes on in more lines begins its lines where a check box beside it begins its one,
// either way the layout runs, where at the tests' font they began 6 pixels further from the box, and right to
// left 16, as far as the lines' lengths left them.
TEST(WrappingCheckBox, BeginsItsLinesWhereAOneLineCheckBoxBeginsItsText)
{
    const QString text = "Ask which reference is meant when a temporary citation matches none or several";
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QCheckBox line(text);
        WrappingCheckBox lines(text);
        for (QCheckBox* box : {&line, static_cast<QCheckBox*>(&lines)})
            box->setLayoutDirection(direction);
        line.resize(line.sizeHint());
        const int narrow = line.width() / 2;
        lines.resize(narrow, lines.heightForWidth(narrow));
        ASSERT_GT(lines.height(), line.height()) << "it wraps";
        EXPECT_GT(TextOffsetBesideBox(line), 0);
        // Right to left, the letters nearest the box end the lines, and their bearings differ by a pixel.
        EXPECT_NEAR(TextOffsetBesideBox(lines), TextOffsetBesideBox(line), 1) << direction;
    }
}

TEST(SearchTerms, AreMarkedInAnyCaseWithoutEditingTheText)
{
    QTextEdit edit("Cell and cell");
    highlightSearchTerms(edit, {"CELL", "", "absent"});
    EXPECT_EQ(edit.extraSelections().size(), 2);
    EXPECT_FALSE(edit.document()->isUndoAvailable());
}

TEST(AppearancePreferences, KeepColoursAndEachFont)
{
    setColor(QColor(255, 0, 0, 128), "NoteColor");
    EXPECT_EQ(colorForKey("NoteColor").rgba(), qRgba(255, 0, 0, 128));
    setColor({}, "NoteColor");
    EXPECT_FALSE(colorForKey("NoteColor").isValid());
    setFont(QFont("Serif", 9), "first");
    setFont(QFont("Sans", 14), "second");
    EXPECT_EQ(fontForKey("first").value().pointSize(), 9);
}

} // namespace
