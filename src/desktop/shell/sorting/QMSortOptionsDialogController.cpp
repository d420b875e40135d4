/*
 * Builds the sort dialog from a specification and reads a new one back from its boxes. The
 * constructor makes one row per key with createLevel, then the language box, which loadLanguages
 * fills and sets. The widgets hold the whole state: sortSpec() collects it from them at each call,
 * and the specification passed in is not changed.
 */
#include "desktop/shell/sorting/QMSortOptionsDialogController.h"

#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "services/ITransformService.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/Icons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLocale>

namespace {

// Indexes of the items in the order box, so they must match the order in which createLevel adds
// them.
constexpr int kAscending = 0, kDescending = 1;
// An index into the language list, used when neither the specification's language nor any of the
// fallbacks is in it.
constexpr int kStartingLanguage = 5;
constexpr int kSectionGap = 8;

} // namespace

QMSortOptionsDialogController::QMSortOptionsDialogController(const SortSpec& spec, bool permitDefaultLocale,
                                                             QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(qLocalString("Sort Options"));
    setWindowModality(Qt::WindowModal);
    QMHelpContext::setSecretIdentity(this, "Sort Options");

    auto* form = new QFormLayout(this);
    // Holds the dialog at the size its contents ask for, so the user can't resize it.
    form->setSizeConstraint(QLayout::SetFixedSize);
    form->setLabelAlignment(Qt::AlignRight);
    for (std::size_t index = 0; index < SortSpec::kDefaultMaxKeys; ++index) {
        const Level level = m_levels.emplace_back(createLevel(spec.GetFieldSpec(index)));
        auto* row = new QHBoxLayout;
        row->addWidget(level.field, 1);
        row->addWidget(level.order);
        form->addRow(qLocalString(index == 0 ? "Sort first by:" : "Then by:"), row);
    }
    // Made after the levels and before the buttons, which Tab takes in that order.
    m_language = new QComboBox(this);
    // Needs m_language to exist already, since it adds the items to that box.
    loadLanguages(spec.locale(), permitDefaultLocale);
    form->addItem(new QSpacerItem(0, kSectionGap));
    form->addRow(qLocalString("&Language:"), m_language);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addItem(new QSpacerItem(0, kSectionGap));
    form->addRow(buttons);
    m_levels.front().field->setFocus();
}

SortSpec QMSortOptionsDialogController::sortSpec() const
{
    SortSpec spec;
    for (const Level& level : m_levels) {
        // Levels set to None are skipped and the later ones move up: Author, None, Year gives two
        // keys, Author and then Year.
        if (const Field field = SelectedField(*level.field); field != Field::None)
            spec.AppendField(field, level.order->currentIndex() == kAscending);
    }
    spec.setLocale(m_language->currentData().toString().toStdWString());
    return spec;
}

QMSortOptionsDialogController::Level QMSortOptionsDialogController::createLevel(const SortSpec::SortItem& key)
{
    // The dialog owns both boxes as their parent, so copies of a Level can share the plain
    // pointers.
    const Level level{new QComboBox(this), new QComboBox(this)};
    LoadSortFieldsIntoPopup(*level.field, key.field);
    // The level joins m_levels only after this function returns, so the size is still the number
    // of levels before it and the first is called 1.
    level.field->setAccessibleName(qLocalString("Sort field %d", m_levels.size() + 1));
    level.order->addItem(LoadIcon("view-sort-ascending"), qLocalString("Ascending"));
    level.order->addItem(LoadIcon("view-sort-descending"), qLocalString("Descending"));
    level.order->setCurrentIndex(key.ascending ? kAscending : kDescending);
    level.order->setAccessibleName(qLocalString("Sort order %d", m_levels.size() + 1));
    return level;
}

void QMSortOptionsDialogController::loadLanguages(const std::wstring& locale, bool permitDefaultLocale)
{
    if (permitDefaultLocale)
        m_language->addItem(qLocalString("System Default"), QString(""));
    // The title is for the user; the locale's id goes along as data, which is what sortSpec()
    // reads and findData searches.
    for (const auto& [id, name] : GetTransformService()->GetSortLocales())
        m_language->addItem(ToQString(name), ToQString(id));
    int index = m_language->findData(ToQString(locale));
    // A specification of no language of its own where the list offers no default: the user's language, as
    // the list's order, alphabetical, tells nothing of which one to start with.
    const QString user = QLocale().name();
    // For a user's locale of "de_AT" this tries "de_AT", then "de", then "en". The first one found
    // ends the search, and a language found for the specification itself is never replaced.
    for (const QString& wanted : {user, user.section('_', 0, 0), QString("en")}) {
        if (index < 0)
            index = m_language->findData(wanted);
    }
    // The last resort is kept within the list: with three items, min(5, 2) selects the last one.
    // An empty list gives -1, which selects nothing.
    m_language->setCurrentIndex(index >= 0 ? index : std::min(kStartingLanguage, m_language->count() - 1));
}
