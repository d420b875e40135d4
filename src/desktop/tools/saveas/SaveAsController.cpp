/*
 * Asks for a file name, completes it to a path in the user's folder for the kind of content, and
 * closes with OK only once that path may be written. The texts and folders depend on the
 * ContentKindTraits given. The constructor proposes a name, the line's signals keep it usable
 * while it is typed, and accept() runs the checks that need an answer from the user. Nothing is
 * saved here: the caller takes the path from fileURL() after the dialog is accepted.
 */
#include "desktop/tools/saveas/SaveAsController.h"

#include "foundation/failure/Alert.h"
#include "foundation/files/CDir.h"
#include "foundation/strings/LocalString.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The English texts that differ by kind; they pass through the local string functions where they
// are shown.
struct KindTexts {
    const char *label, *shippedMessage, *shippedDetail, *replaceDetail;
};

// Connection leaves the switch by `break` and takes the return at the end, so the function returns
// a value on every path.
KindTexts textsOf(ContentKind kind)
{
    switch (kind) {
    case ContentKind::Style:
        return {
            "Style name:",
            "You are attempting to write inside your output style folder's default installation directory. "
            "This is not allowed.",
            "You must select a different folder location for saving modified output styles before "
            "proceeding.",
            "An output style with the same name already exists. Replacing it will overwrite its current "
            "contents."};
    case ContentKind::Filter:
        return {
            "Filter name:",
            "You are attempting to write inside your import filter folder's default installation directory. "
            "This is not allowed.",
            "You must select a different folder location for saving modified import filters files before "
            "proceeding.",
            "An import filter with the same name already exists. Replacing it will overwrite its current "
            "contents."};
    case ContentKind::Connection: break;
    }
    return {
        "Connection name:",
        "You are attempting to write inside your connection file folder's default installation directory. "
        "This is not allowed.",
        "You must select a different folder location for saving connection files before proceeding.",
        "A connection file with the same name already exists. Replacing it will overwrite its current "
        "contents."};
}

// Compares canonical paths, so two spellings of one folder are equal. An empty `a` equals nothing,
// not even an empty `b`.
bool sameFolder(const CPath& a, const CPath& b)
{
    return !a.empty() && a.canonical() == b.canonical();
}

} // namespace

// `kind` is kept by reference and read again on OK, so it has to outlive the dialog.
SaveAsController::SaveAsController(const ContentKindTraits& kind, const CPath& current, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_name(new QLineEdit)
{
    setWindowTitle(qLocalString("Save As"));
    setWindowModality(Qt::WindowModal);
    setObjectName("saveAs");
    m_name->setObjectName("name");
    QString proposed;
    if (!current.empty()) {
        proposed = QString::fromStdWString(current.stem());
        // A file from the shipped folder is proposed under a new name, as “Name Copy” for “Name”.
        // A file from elsewhere keeps its own name, and if it is already in the user's folder, OK
        // leads to the question about replacing.
        if (sameFolder(current.get_item(CPath::item_parent), defaultContentFilePath()))
            proposed = qLocalString("%@ Copy", proposed);
    }
    m_name->setText(proposed);
    m_name->selectAll();
    m_name->setMinimumWidth(m_name->fontMetrics().averageCharWidth() * 40);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &SaveAsController::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Names that the file system would take otherwise.
    connect(m_name, &QLineEdit::textEdited, this, [this](QString text) {
        if (text.contains(':')) {
            // setText moves the cursor to the end, so its place is kept and put back. One
            // character replaces one, as “a:b” becomes “a-b”, so the position still fits. setText
            // sends textChanged but not textEdited, so this doesn't run again.
            const int cursor = m_name->cursorPosition();
            m_name->setText(text.replace(':', '-'));
            m_name->setCursorPosition(cursor);
        }
    });
    connect(m_name, &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(!m_name->text().isEmpty()); });
    // The proposed name was set before the signals were connected, so the first state of OK is set
    // here. A file never saved starts with an empty name and OK disabled.
    m_ok->setEnabled(!proposed.isEmpty());

    auto* form = new QFormLayout;
    form->addRow(qLocalString(textsOf(kind.kind).label), m_name);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString SaveAsController::extension() const
{
    return QString::fromWCharArray(m_kind.extension);
}

CPath SaveAsController::defaultContentFilePath() const
{
    return Common::Preferences::GetDefaultContentFilePath(m_kind.shippedFolder);
}

CPath SaveAsController::customContentFilePath() const
{
    // Read from the setting at each call, so a folder changed meanwhile is the one used.
    return CPath(m_kind.folder.value());
}

bool SaveAsController::isAllowedCustomPath() const
{
    return !sameFolder(customContentFilePath(), defaultContentFilePath());
}

CPath SaveAsController::fileURL() const
{
    QString name = m_name->text();
    if (name.isEmpty())
        return {};
    // With an extension “x”, “a” becomes “a.x”, “a.b” becomes “a.b.x” and “a.x” stays. The second
    // test is for a name that is just “x”: without a dot, section() gives the whole name, which
    // would pass for an extension. Case counts, so “a.X” gets “.x” added.
    if (name.section('.', -1) != extension() || !name.contains('.'))
        name += '.' + extension();
    const CPath folder = customContentFilePath();
    // Although const, this touches the disk: the folder is there when the caller comes to write.
    CDir::create(folder);
    return folder / CPath(name);
}

bool SaveAsController::confirmReplacing(const CPath& target)
{
    const Alert question{.kind = Alert::Kind::Warning,
                         .text =
                             wLocalString("“%@” already exists. Do you want to replace it?", target.stem()) +
                             L"\n\n" + wLocalString(textsOf(m_kind.kind).replaceDetail),
                         .buttons = {wLocalString("Cancel"), wLocalString("Replace")},
                         .parent = this};
    // Buttons are numbered in the order given, so 1 is Replace; any other answer keeps the old
    // file.
    return PresentAlert(question).button == 1;
}

// A plain return leaves the dialog open for another name; only QDialog::accept or reject closes
// it.
void SaveAsController::accept()
{
    const KindTexts texts = textsOf(m_kind.kind);
    // Checked before the name, since no name would help while the user's folder is the shipped
    // one. The dialog closes as if cancelled, and fileURL() hasn't been called, so no folder is
    // made.
    if (!isAllowedCustomPath()) {
        PresentAlert(
            {.kind = Alert::Kind::Warning,
             .text = wLocalString(texts.shippedMessage) + L"\n\n" + wLocalString(texts.shippedDetail),
             .parent = this});
        return QDialog::reject();
    }
    const QString name = m_name->text();
    // A slash would put the file into another folder, or fail.
    if (name.contains('/')) {
        PresentError(wLocalString("A name can't contain “/”. Choose another name."), this);
        return;
    }
    if (name.startsWith('.')) {
        const Alert question{
            .kind = Alert::Kind::Warning,
            .text = wLocalString("Names that begin with a dot “.” are reserved for the system.") + L"\n\n" +
                    wLocalString("If you decide to go ahead and use a name which begins with a "
                                 "dot the file will be hidden."),
            .buttons = {wLocalString("Use “.”"), wLocalString("Cancel")},
            .parent = this};
        // Here the button that goes on is the first, 0, unlike in confirmReplacing.
        if (PresentAlert(question).button != 0)
            return;
    }
    // Last, because fileURL() makes the folder: a name refused above leaves nothing behind on the
    // disk.
    if (const CPath target = fileURL(); target.exists() && !confirmReplacing(target))
        return;
    QDialog::accept();
}
