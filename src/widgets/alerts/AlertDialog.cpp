/*
 * Shows an alert as a modal dialog and returns the button chosen and the state of the check box.
 * RunAlertDialog builds the dialog, waits in its event loop and then reads the answer. The answer
 * starts as the declining button, a click puts its own index there, and done() marks it as given,
 * so a dialog that ends without done() counts as unattended. Wrappable prepares the labels' text
 * with invisible characters that allow or forbid a line break.
 */
#include "widgets/alerts/AlertDialog.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "widgets/Icons.h"
#include "widgets/forms/AccessKeys.h"
#include "widgets/forms/DefaultButton.h"
#include "widgets/frames/WindowFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>

namespace {

constexpr int kMaxExplanationLines = 9;
constexpr int kTextWidthInCharacters = 62;
// The zero width space allows a line break where it stands, and the word joiner forbids one.
constexpr QChar kBreak(0x200B);
constexpr QChar kJoin(0x2060);

// A name in quotes, as a file's, wraps at none of its hyphens, "paper-fn2.docx" as one word.
QString withNamesWhole(QString text)
{
    static const QRegularExpression kQuoted(u"“[^”\\n]*”"_qs);
    for (qsizetype from = 0;;) {
        const QRegularExpressionMatch name = kQuoted.match(text, from);
        if (!name.hasMatch())
            return text;
        QString joined = name.captured();
        joined.replace('-', QString('-') + kJoin);
        text.replace(name.capturedStart(), name.capturedLength(), joined);
        // Goes on after the joined name, which has grown by one character for each hyphen: the
        // quoted "paper-fn2.docx" goes from 16 characters to 17.
        from = name.capturedStart() + joined.size();
    }
}

class AlertDialog : public QDialog {
public:
    explicit AlertDialog(const Alert& alert) : QDialog(alert.parent ? alert.parent->window() : nullptr)
    {
        // Set before anything is shown, so that Escape and the close box, which set no index,
        // answer with the declining button.
        m_answer.button = DecliningButton(alert);
        m_decliningDiscards =
            !alert.buttons.empty() && alert.buttons[m_answer.button] == wLocalString("Don't Save");
        setWindowTitle(alert.title.empty() ? qLocalString("Quillmark") : ToQString(alert.title));
        setWindowModality(alert.parent ? Qt::WindowModal : Qt::ApplicationModal);

        const std::vector<std::wstring> buttons =
            alert.buttons.empty() ? std::vector{wLocalString("OK")} : alert.buttons;
        AccessKeys keys;
        // The titles with access keys are kept apart from the plain ones, which roleOf must still
        // compare with the localized names.
        QStringList titles;
        for (const std::wstring& title : buttons)
            titles << keys.keyed(ToQString(title));

        auto* texts = new QVBoxLayout;
        // The pair "\r\n" goes first: replaced one by one it would become "\n\n", which addTexts
        // takes for the end of the headline.
        addTexts(*texts, ToQString(alert.text).replace("\r\n", "\n").replace('\r', '\n'));
        if (!alert.checkBox.empty()) {
            auto* box = new QCheckBox(keys.keyed(ToQString(alert.checkBox)));
            connect(box, &QCheckBox::toggled, this, [this](bool checked) { m_answer.checked = checked; });
            texts->addWidget(box);
        }

        auto* layout = new QGridLayout(this);
        layout->setContentsMargins(18, 18, 18, 14);
        layout->setSpacing(14);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(createIcon(alert.kind), 0, 0, Qt::AlignTop);
        layout->addLayout(texts, 0, 1);
        addButtons(*layout, buttons, titles);
        // One for the whole application stands over the active window, and is none of its children: a window
        // closed meanwhile, as by a script, would take a child away unread.
        if (QWidget* active = QApplication::activeWindow(); !alert.parent && active)
            StayAbove(*this, *active);
    }

    // A loop left before the alert was answered, as at the program's end, leaves it unattended.
    AlertAnswer answer() const
    {
        return m_answered ? m_answer : AlertAnswer{.button = m_answer.button, .unattended = true};
    }

private:
    // QDialog's accept() and reject() both end here, so this one place records that the user has
    // answered.
    void done(int result) override
    {
        m_answered = true;
        QDialog::done(result);
    }

    // Escape and the close box never throw work away.
    void reject() override
    {
        // When declining would discard work, the dialog stays open until a button is clicked. A
        // click on "Don't Save" still works, as it goes through accept().
        if (!m_decliningDiscards)
            QDialog::reject();
    }

    QLabel* createIcon(Alert::Kind kind)
    {
        const auto icon = kind == Alert::Kind::Information ? QStyle::SP_MessageBoxInformation
                          : kind == Alert::Kind::Warning   ? QStyle::SP_MessageBoxWarning
                                                           : QStyle::SP_MessageBoxCritical;
        // 40 pixels beside text of the usual size, grown with a large one, though a theme's picture of the
        // icon may be smaller.
        constexpr int kIconSide = 40;
        auto* label = new QLabel;
        // Beside a line of text 20 pixels high this is 40 * 20 / 16 = 50.
        const int side = SideGrownWithText(label->fontMetrics(), kIconSide);
        label->setPixmap(style()->standardIcon(icon).pixmap(side));
        label->setScaledContents(true);
        label->setFixedSize(side, side);
        return label;
    }

    QLabel* createLabel(const QString& text, bool bold)
    {
        auto* label = new QLabel;
        QFont font = label->font();
        font.setBold(bold);
        // The font is set before the text is measured, since bold words are wider and may need
        // breaks that regular ones don't.
        label->setFont(font);
        // Plain, so that a "<" in a message or a file's name isn't read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        label->setText(Wrappable(text, label->fontMetrics(), textWidth()));
        label->setFixedWidth(textWidth());
        // A wrapped label's height depends on its width, so the height for the fixed width is
        // reserved here to keep the last lines from being cut.
        label->setMinimumHeight(label->heightForWidth(textWidth()));
        return label;
    }

    void addTexts(QVBoxLayout& layout, const QString& text)
    {
        // Only the first blank line divides the text: "A\n\nB\n\nC" gives the headline A and the
        // explanation "B\n\nC". A text without one is all headline, and isn't bold.
        const QString explanation = text.section("\n\n", 1).trimmed();
        layout.setSpacing(10);
        layout.addWidget(createLabel(text.section("\n\n", 0, 0), !explanation.isEmpty()));
        // Nine line breaks make ten lines, so an explanation of ten lines or more goes into a box
        // that scrolls, with its lines unwrapped, and a shorter one into a label.
        if (explanation.count('\n') >= kMaxExplanationLines) {
            auto* report = new QPlainTextEdit(explanation);
            report->setReadOnly(true);
            report->setLineWrapMode(QPlainTextEdit::NoWrap);
            layout.addWidget(report);
        } else if (!explanation.isEmpty()) {
            layout.addWidget(createLabel(explanation, false));
        }
    }

    // The buttons stand in the order the desktop gives their roles, so that every question of the suite
    // reads the same way as the desktop's own. The first is the default.
    void addButtons(QGridLayout& layout, const std::vector<std::wstring>& titles, const QStringList& keyed)
    {
        auto* box = new QDialogButtonBox;
        layout.addWidget(box, 1, 0, 1, 2);
        for (int index = 0; index < static_cast<int>(titles.size()); ++index) {
            auto* button = new QPushButton(keyed[index]);
            box->addButton(button, roleOf(titles[index], index));
            // The index is the title's place in the alert's list, wherever the box puts the
            // button. Every button accepts, "Cancel" too; the stored index alone tells them apart.
            connect(button, &QPushButton::clicked, this, [this, index] {
                m_answer.button = index;
                accept();
            });
            if (index == 0) {
                MakeDefaultButton(*button);
                button->setFocus();
            }
        }
    }

    static QDialogButtonBox::ButtonRole roleOf(const std::wstring& title, int index)
    {
        static const std::pair<const char*, QDialogButtonBox::ButtonRole> kRoles[] = {
            {"Cancel", QDialogButtonBox::RejectRole},
            {"Don't Save", QDialogButtonBox::DestructiveRole},
            {"No", QDialogButtonBox::NoRole},
            {"Yes", QDialogButtonBox::YesRole},
        };
        // The title is tried before the position, so a "Cancel" that comes first still gets the
        // reject role. "Save", "Don't Save" and "Cancel" become accept, destructive and reject.
        for (const auto& [key, role] : kRoles) {
            if (title == wLocalString(key))
                return role;
        }
        return index == 0 ? QDialogButtonBox::AcceptRole : QDialogButtonBox::ActionRole;
    }

    // Measured in the dialog's own font, so the bold headline and the explanation are equally
    // wide: 434 pixels for an average character of 7.
    int textWidth() const { return fontMetrics().averageCharWidth() * kTextWidthInCharacters; }

    AlertAnswer m_answer;
    bool m_answered = false;
    bool m_decliningDiscards = false;
};

} // namespace

QString Wrappable(const QString& text, const QFontMetrics& metrics, int width)
{
    static const QRegularExpression kWord(u"[^\\s\u200B]+"_qs);
    // The breaks after slashes go in before the words are measured, so a long path counts as
    // several short words, and only a part that is too wide by itself is broken further.
    const QString broken = withNamesWhole(text).replace('/', QString('/') + kBreak);
    QString wrappable;
    qsizetype from = 0;
    for (auto words = kWord.globalMatch(broken); words.hasNext();) {
        const QRegularExpressionMatch word = words.next();
        if (metrics.horizontalAdvance(word.captured()) <= width)
            continue;
        // Copies what lies between the last broken word and this one unchanged; `from` marks how
        // much of `broken` has been copied.
        wrappable += broken.mid(from, word.capturedStart() - from);
        for (const QChar each : word.capturedView()) {
            wrappable += each;
            // A character outside the basic plane takes two QChars, and a break after the first
            // would split it.
            if (!each.isHighSurrogate())
                wrappable += kBreak;
        }
        from = word.capturedEnd();
    }
    return wrappable + broken.mid(from);
}

AlertAnswer RunAlertDialog(const Alert& alert)
{
    // On the heap, since its parent can be destroyed while it waits.
    const QPointer dialog = new AlertDialog(alert);
    dialog->exec();
    const std::unique_ptr<AlertDialog> owner(dialog.data());
    return owner ? owner->answer() : AlertAnswer{.button = DecliningButton(alert), .unattended = true};
}
