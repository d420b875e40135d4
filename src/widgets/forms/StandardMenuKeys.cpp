#include "widgets/forms/StandardMenuKeys.h"

#include <QApplication>
#include <QTranslator>

#include <map>
#include <string_view>

namespace {

// Qt's texts that have no key, by the class that shows them; the others keep theirs ("&Undo", "Cu&t"), which
// these keep clear of.
const std::map<std::pair<std::string_view, std::string_view>, const char*> kKeyed = {
    {{"QLineEdit", "Delete"}, "&Delete"},
    {{"QLineEdit", "Select All"}, "Select &All"},
    {{"QWidgetTextControl", "Delete"}, "&Delete"},
    {{"QWidgetTextControl", "Select All"}, "Select &All"},
    {{"QScrollBar", "Scroll here"}, "Scroll &here"},
    {{"QScrollBar", "Top"}, "&Top"},
    {{"QScrollBar", "Bottom"}, "&Bottom"},
    {{"QScrollBar", "Page up"}, "Page &up"},
    {{"QScrollBar", "Page down"}, "Page &down"},
    {{"QScrollBar", "Scroll up"}, "Scroll u&p"},
    {{"QScrollBar", "Scroll down"}, "Scroll dow&n"},
    {{"QScrollBar", "Left edge"}, "&Left edge"},
    {{"QScrollBar", "Right edge"}, "&Right edge"},
    {{"QScrollBar", "Page left"}, "Page l&eft"},
    {{"QScrollBar", "Page right"}, "Page ri&ght"},
    {{"QScrollBar", "Scroll left"}, "Scroll le&ft"},
    {{"QScrollBar", "Scroll right"}, "Scroll r&ight"},
};

// Installed before any translation of Qt's own, which is asked first and so keeps its keys.
class StandardMenuKeys : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (!context || !sourceText)
            return {};
        const auto keyed = kKeyed.find({context, sourceText});
        return keyed != kKeyed.end() ? QString::fromLatin1(keyed->second) : QString();
    }
};

} // namespace

void GiveStandardMenusKeys()
{
    QCoreApplication::installTranslator(new StandardMenuKeys(qApp));
}
