/*
 * Asks which record a temporary citation means, showing it in bold amid its surrounding text.
 * Searching, previewing and saving come from CCitationSearchDlg; the formats of Insert As aren't
 * offered.
 */
#include "addin/dialogs/search/CResolveUnformattedDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kHelpId = 5035;

// The context is text from the document that goes into a rich text label. Unescaped, a citation
// with "<" or "&" in it would be read as markup.
QString escaped(const std::wstring& text)
{
    return ToQString(text).toHtmlEscaped();
}

} // namespace

CResolveUnformattedDlg::CResolveUnformattedDlg(int citationsInGroup, const Context& context)
    : CCitationSearchDlg({"%@ Select Matching Reference", kHelpId, "ResolveCitationWindowFrame",
                          "ResolveCitationColumns", "Recent Searches", WT::SearchTarget::Citations},
                         citationsInGroup)
{
    // Where the temporary citation says that its reference is: the library, or a shared group.
    addSearchType();
    auto* const example = new QLabel("... " + escaped(context.before) + "<b>" + escaped(context.citation) +
                                     "</b>" + escaped(context.after));
    example->setTextFormat(Qt::RichText);
    example->setWordWrap(true);
    auto* const box = new QGroupBox(
        qLocalString("No single reference matches this citation. Select the one that you mean."));
    (new QVBoxLayout(box))->addWidget(example);
    // Inserted at 0 after addSearchType has put its row there, so the explanation stands above the
    // search type.
    content()->insertWidget(0, box);

    buttons()->addButton(makeButton("I&gnore", [this] { EndDialog(DialogResult::Ignore); }),
                         QDialogButtonBox::ActionRole);
    buttons()->addButton(makeButton("Ignore &All", [this] { EndDialog(DialogResult::IgnoreAll); }),
                         QDialogButtonBox::ActionRole);
}
