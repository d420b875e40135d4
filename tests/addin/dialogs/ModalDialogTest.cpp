#include "addin/dialogs/CModalDialog.h"
#include "support/ButtonLayoutStyle.h"
#include "support/Mnemonics.h"
#include "widgets/frames/WindowFrame.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gmock/gmock.h>

namespace {

// A dialog of the add-in with a field, and a button of its own beside Help, Cancel and OK, as the question
// about an unformatted citation has its Ignore.
class FieldDialog : public CModalDialog {
public:
    FieldDialog() : CModalDialog("Find Citation", 0)
    {
        content()->addWidget(field);
        buttons()->addButton(makeButton("I&gnore", [this] { EndDialog(DialogResult::Ignore); }),
                             QDialogButtonBox::ActionRole);
    }

    QLineEdit* const field = new QLineEdit;
};

// A dialog whose first size suits a screen larger than this one, as that of Configure Categories does one
// of 1024 by 600.
class WideDialog : public CModalDialog {
public:
    WideDialog() : CModalDialog("Configure Categories", 0) { autosaveFrame("WideDialogFrame", kFirstSize); }

    static constexpr QSize kFirstSize{4000, 3000};
};

} // namespace

// Tab reaches Help, Cancel and OK of a dialog of the add-in and the button that it adds beside them, however
// the desktop orders them, and Return in a field is still OK and Escape Cancel.
TEST(ModalDialog, TabReachesEveryButtonReturnIsOkAndEscapeCancel)
{
    const QString style = QApplication::style()->name();
    for (const auto order : {QDialogButtonBox::WinLayout, QDialogButtonBox::MacLayout,
                             QDialogButtonBox::KdeLayout, QDialogButtonBox::GnomeLayout}) {
        QApplication::setStyle(new ButtonLayoutStyle(order));
        for (const auto& [key, result] :
             {std::pair{Qt::Key_Return, DialogResult::Ok}, std::pair{Qt::Key_Escape, DialogResult::Cancel}}) {
            FieldDialog dialog;
            QTimer::singleShot(0, [&dialog, key, order] {
                EXPECT_THAT(ButtonsThatTabMisses(dialog), testing::IsEmpty()) << "layout " << order;
                dialog.field->setFocus();
                QTest::keyClick(dialog.field, key);
                if (dialog.isVisible())
                    dialog.done(QDialog::Rejected);
            });
            EXPECT_EQ(dialog.DoModal(), result) << "layout " << order << ", key " << key;
        }
    }
    QApplication::setStyle(style);
}

// A dialog that has no frame kept yet opens as large as it asks, or as the screen holds, so that its
// buttons are never beyond the screen's edge.
TEST(ModalDialog, FirstSizeIsWhatTheScreenHolds)
{
    WideDialog dialog;
    const QSize room = RoomOnScreen(dialog).size();
    ASSERT_LT(room.width(), WideDialog::kFirstSize.width());
    EXPECT_EQ(dialog.size(), WideDialog::kFirstSize.boundedTo(room));
}
