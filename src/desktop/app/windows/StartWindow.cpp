/*
 * Lays out two columns: a welcome side with buttons that run commands through the router, and a
 * list of recent libraries that opens a row through the document controller. The list is filled
 * when the window is shown, and again when the router reports changed states and the number of
 * recent libraries differs from the rows. The constructor only creates the widgets.
 */
#include "desktop/app/windows/StartWindow.h"

#include "desktop/app/commands/FileCommands.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/documents/RecentLibraries.h"
#include "foundation/strings/LocalString.h"
#include "widgets/Icons.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/frames/WindowFrame.h"

#include <QListWidget>

namespace {

constexpr QSize kSize(660, 400);
constexpr int kLogoSide = 96;
constexpr int kRowIconSide = 32;
constexpr int kMargin = 28;
constexpr double kNameScale = 2.0;
constexpr int kPathRole = Qt::UserRole;

QLabel* createCentredLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Puts ~ for the home folder. With the home /home/user, a library in /home/user/Papers gives
// ~/Papers and one directly in the home gives ~. The slashes added for the comparison keep
// /home/user2 from matching.
QString abbreviatedFolder(const CPath& library)
{
    const QString folder = QFileInfo(library.qstring()).path();
    const QString home = QDir::homePath();
    return (folder + '/').startsWith(home + '/') ? '~' + folder.mid(home.size()) : folder;
}

} // namespace

StartWindow::StartWindow()
{
    setWindowTitle(qLocalString("Quillmark"));
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kMargin);
    // The stretches share the width 2 to 3: of 660, less three times 28 for margins and spacing,
    // 576 remain, or roughly 230 and 346.
    layout->addWidget(createWelcome(), 2);
    layout->addWidget(createRecentList(), 3);
    setCentralWidget(content);
    ResizeWithinScreen(*this, kSize);
    // Only the counts are compared, which is cheap for a signal that may come often and keeps the
    // selection when no row came or went. A new order under the same count is picked up at the
    // next showEvent. The comparison is between an unsigned size and a signed count, hence
    // cmp_not_equal.
    connect(&CommandRouter::shared(), &CommandRouter::statesChanged, this, [this] {
        if (isVisible() && std::cmp_not_equal(RecentLibraries::paths().size(), m_recent->count()))
            listRecentLibraries();
    });
}

void StartWindow::showEvent(QShowEvent* event)
{
    // Filled before the base class handles the event, so the rows are there from the first
    // showing.
    listRecentLibraries();
    AppWindow::showEvent(event);
}

QWidget* StartWindow::createWelcome()
{
    QLabel* logo = createCentredLabel({});
    logo->setPixmap(LoadIcon("quillmark").pixmap(kLogoSide));
    QLabel* name = createCentredLabel(qLocalString("Quillmark"));
    QFont large = font();
    large.setPointSizeF(large.pointSizeF() * kNameScale);
    large.setWeight(QFont::DemiBold);
    name->setFont(large);
    QLabel* version = createCentredLabel(qLocalString("Version %@", QCoreApplication::applicationVersion()));
    version->setForegroundRole(QPalette::PlaceholderText);

    auto* welcome = new QWidget;
    auto* layout = new QVBoxLayout(welcome);
    layout->setContentsMargins({});
    layout->addStretch();
    for (QLabel* label : {logo, name, version})
        layout->addWidget(label);
    layout->addStretch();
    for (const Command* command : {&kNewLibrary, &kOpenLibrary}) {
        // A command that nobody has registered gets no button.
        if (!CommandRegistry::find(command->id))
            continue;
        auto* button = new QPushButton(LoadIcon(command->icon), qLocalString(command->title));
        button->setMinimumHeight(fontMetrics().height() * 2);
        connect(button, &QPushButton::clicked, this,
                [this, command] { CommandRouter::shared().run(command->id, this); });
        layout->addWidget(button);
    }
    return welcome;
}

// Creates m_recent and m_noRecent, which listRecentLibraries uses without a check, so it must have
// run before the first showing.
QWidget* StartWindow::createRecentList()
{
    m_recent = new QListWidget;
    m_recent->setIconSize({kRowIconSide, kRowIconSide});
    m_recent->setSpacing(2);
    m_recent->setTextElideMode(Qt::ElideMiddle);
    m_recent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_recent, &QListWidget::itemActivated, this, [](const QListWidgetItem* item) {
        // The path comes from the item's data, as the visible text has it split over two lines and
        // shortened.
        QMDocumentController::shared().openDocumentWithContentsOfFile(item->data(kPathRole).toString());
    });

    // Placed inside the list's viewport, so that the message stands within the empty list instead
    // of taking room beside it.
    m_noRecent = createCentredLabel(qLocalString("IDS_NO_RECENT_LIBRARIES"));
    m_noRecent->setForegroundRole(QPalette::PlaceholderText);
    m_noRecent->setWordWrap(true);
    (new QVBoxLayout(m_recent->viewport()))->addWidget(m_noRecent);

    auto* heading = new QLabel(qLocalString("Recent &Libraries"));
    // The heading's key moves the keyboard to the list, since a label can't take it.
    heading->setBuddy(m_recent);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins({});
    layout->addWidget(heading);
    layout->addWidget(m_recent);
    return column;
}

void StartWindow::listRecentLibraries()
{
    m_recent->clear();
    for (const CPath& library : RecentLibraries::paths()) {
        const QString text = QFileInfo(library.qstring()).fileName() + '\n' + abbreviatedFolder(library);
        // Given the list as its parent, the item is appended to it and owned by it; clear()
        // deletes it at the next filling.
        auto* item = new QListWidgetItem(LoadIcon("quillmark"), text, m_recent);
        item->setData(kPathRole, library.qstring());
    }
    // Shown only for an empty list, where it would otherwise lie over the rows.
    m_noRecent->setVisible(m_recent->count() == 0);
}
