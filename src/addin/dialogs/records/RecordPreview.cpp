#include "addin/dialogs/records/RecordPreview.h"

#include "widgets/styledtext/StyledTextDocument.h"

RecordPreview::RecordPreview()
{
    setReadOnly(true);
    setTabChangesFocus(true);
}

void RecordPreview::display(const std::vector<CStyledString>& parts)
{
    CStyledString text;
    for (std::size_t label = 0; label + 1 < parts.size(); label += 2) {
        text.AddStyledText(parts[label].text() + L": ", {.face = Face::Bold});
        text += parts[label + 1];
        text += L'\r';
    }
    SetStyledText(*document(), text);
    moveCursor(QTextCursor::Start);
}
