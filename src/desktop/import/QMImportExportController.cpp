/*
 * Builds the form of import options shown in the file panel and turns its state into an
 * ImportSpec. The first popup mixes built-in formats, filters and connection files, and the
 * ItemKind stored with an item decides how its title is read. Two of its items are really
 * commands: they open a picker, after which the popup is filled again and a real choice selected.
 * The choices are saved when a spec is made and restored when the next form is built.
 */
#include "desktop/import/QMImportExportController.h"

#include "desktop/content/ContentManagerFactory.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/strings/LocalString.h"
#include "platform/settings/PreferenceDomain.h"
#include "sharedkit/QMHelpContext.h"

#include <QComboBox>
#include <QFormLayout>

using namespace Quillmark;

namespace {

// The option is kept by its title and kind, since its index shifts as favorite filters come and
// go. The other two popups are kept by index.
constexpr std::string_view kOptionKey = "defaultImportOption";
// Holds the number of an ItemKind, so renumbering that enum would change the meaning of choices
// already stored.
constexpr std::string_view kOptionKindKey = "defaultImportOptionKind";
constexpr std::string_view kDuplicatesKey = "defaultDuplicates";
constexpr std::string_view kTranslationKey = "defaultTextTranslation";

struct FixedOption {
    const char* title;
    ImportOption option;
    bool createGroupSet = false;
};

// These rows fill the popup from its top in this order, so an index here is also an index there;
// getImportSpec and selectDefaultOption depend on it. The first two rows share the option Pdf and
// differ in createGroupSet alone.
constexpr FixedOption kFixedOptions[] = {
    {"PDF File or Folder", ImportOption::Pdf},
    {"PDF Folder as a Group Set", ImportOption::Pdf, true},
    {"Quillmark Library", ImportOption::Library},
    {"Quillmark Tagged Text", ImportOption::TaggedText},
    {"Refer", ImportOption::Refer},
    {"Tab Delimited", ImportOption::TabDelimited},
    {"RIS", ImportOption::Ris},
    {"Citation Index", ImportOption::CitationIndex},
    {"Detect the Format", ImportOption::Detect},
    {"Quillmark XML", ImportOption::Xml},
};

constexpr int kLeastOptionLetters = 24; // "PDF File or Folder" and the like, whole.

// What an item after the fixed ones is; kept with the last choice's title.
enum ItemKind { Fixed, FilterPicker, Filter, ConnectionPicker, Connection };

ContentFiles& filesOf(ContentKind kind)
{
    return ContentManagerFactory::shared().files(kind);
}

void restorePosition(QComboBox& popup, std::string_view key)
{
    // Of three items only the positions 1 and 2 are restored. Zero, or a position past the end of
    // a list that has become shorter, leaves the popup as it was filled.
    if (const auto position = PreferenceDomain::application().integer(key);
        position > 0 && position < popup.count())
        popup.setCurrentIndex(static_cast<int>(position));
}

} // namespace

QMImportExportController::QMImportExportController()
    : m_importOptions(new QComboBox), m_duplicates(new QComboBox), m_textTranslation(new QComboBox)
{
    QMHelpContext::setSecretIdentity(this, "Import");
    m_importOptions->setObjectName("importOptions");
    m_importOptions->setMaxVisibleItems(30);
    // As wide as its own choices need, not as a long name of a filter, which the panel would follow past the
    // screen.
    m_importOptions->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_importOptions->setMinimumContentsLength(kLeastOptionLetters);
    m_duplicates->setObjectName("duplicates");
    auto* form = new QFormLayout(this);
    form->setContentsMargins({});
    form->addRow(qLocalString("Import o&ption:"), m_importOptions);
    form->addRow(qLocalString("&Duplicates:"), m_duplicates);
    form->addRow(qLocalString("Te&xt translation:"), m_textTranslation);

    fillImportOptions();
    // Needs the filled popup, as it searches the items for the stored title.
    selectDefaultOption();
    // The signal `activated` comes from the user's choice and not from setCurrentIndex, so
    // selecting an item in code doesn't open a picker.
    connect(m_importOptions, &QComboBox::activated, this, &QMImportExportController::onImportOption);
    // In the order of DuplicateHandling.
    m_duplicates->addItems({qLocalString("Import All"), qLocalString("Discard Duplicates"),
                            qLocalString("Import into Duplicates Library")});
    restorePosition(*m_duplicates, kDuplicatesKey);
    LoadEncodingsIntoPopup(*m_textTranslation);
    restorePosition(*m_textTranslation, kTranslationKey);
}

ImportSpec QMImportExportController::getImportSpec(const CPath& file) const
{
    const QString title = m_importOptions->currentText();
    // Reading the spec also saves the choices as the next defaults, so call this once the user has
    // confirmed the panel.
    PreferenceDomain::application().setValues(
        {{kOptionKey.data(), title},
         {kOptionKindKey.data(), m_importOptions->currentData().toInt()},
         {kDuplicatesKey.data(), m_duplicates->currentIndex()},
         {kTranslationKey.data(), m_textTranslation->currentIndex()}});
    ImportSpec spec{.importOption = ImportOption::Filter,
                    .filePath = file,
                    .duplicates = DuplicateHandling{m_duplicates->currentIndex()},
                    .textTranslation = m_textTranslation->currentText().toStdString(),
                    .includeSubfolders = true};
    if (const int kind = m_importOptions->currentData().toInt(); kind == Fixed) {
        // Index 1, for example, gives Pdf with createGroupSet on. An item placed above the fixed
        // ones would shift this lookup.
        const FixedOption& fixed = kFixedOptions[m_importOptions->currentIndex()];
        spec.importOption = fixed.option;
        spec.createGroupSet = fixed.createGroupSet;
    } else {
        // A connection file keeps the option Filter, too; what differs is the folder of content in
        // which its title is looked up.
        const CPath path =
            filesOf(kind == Connection ? ContentKind::Connection : ContentKind::Filter).pathOf(title);
        // When no file is known by that title, the title itself is passed on as the path.
        spec.filterPath = path.empty() ? CPath(title) : path;
    }
    // A PDF brings its full text along.
    spec.findFullText =
        Common::Preferences::bFindFullTextInvokeAfterImport && spec.importOption != ImportOption::Pdf;
    return spec;
}

void QMImportExportController::fillImportOptions()
{
    QComboBox& popup = *m_importOptions;
    // Clearing loses the selection, so whoever calls this has to select an item afterwards.
    popup.clear();
    for (const FixedOption& fixed : kFixedOptions)
        popup.addItem(qLocalString(fixed.title), Fixed);
    // The ten fixed items have the indexes 0 to 9, this separator 10 and the filter picker 11, so
    // favorites start at 12.
    popup.insertSeparator(popup.count());
    popup.addItem(qLocalString("Other Filters..."), FilterPicker);
    for (const QString& name : filesOf(ContentKind::Filter).getFavorites())
        popup.addItem(name, Filter);
    popup.insertSeparator(popup.count());
    popup.addItem(qLocalString("Use Connection File..."), ConnectionPicker);
    // The chosen connection lives in a member because the popup is emptied at each filling. A
    // newly picked one replaces it.
    if (!m_connection.isEmpty())
        popup.addItem(m_connection, Connection);
}

// Four shipped filters have the names of formats that the engine reads itself: an item is its title and its
// kind.
int QMImportExportController::indexOf(const QString& title, int kind) const
{
    for (int index = 0; index < m_importOptions->count(); ++index) {
        if (m_importOptions->itemText(index) == title && m_importOptions->itemData(index).toInt() == kind)
            return index;
    }
    return -1;
}

void QMImportExportController::selectDefaultOption()
{
    PreferenceDomain& preferences = PreferenceDomain::application();
    const QString title = preferences.string(kOptionKey);
    // Kept without its kind by an earlier version.
    const qint64 kind = preferences.integer(kOptionKindKey, -1);
    // A stored "RIS" of kind 0 finds the built-in format at index 6, while kind 2 finds the
    // favorite filter of that name. Without a kind, the first item with the title is taken.
    const int last = title.isEmpty() ? -1
                     : kind < 0      ? m_importOptions->findText(title)
                                     : indexOf(title, static_cast<int>(kind));
    const auto detect = std::ranges::find(kFixedOptions, ImportOption::Detect, &FixedOption::option);
    // A title that is no longer in the popup, such as a filter dropped from the favorites, falls
    // back to Detect at index 8.
    m_importOptions->setCurrentIndex(last >= 0 ? last : static_cast<int>(detect - kFixedOptions));
}

void QMImportExportController::onImportOption(int index)
{
    const int kind = m_importOptions->itemData(index).toInt();
    // Other items need no action here, as getImportSpec reads the current one later.
    if (kind != FilterPicker && kind != ConnectionPicker)
        return;
    const QString name = ContentManagerFactory::shared().showPicker(
        kind == FilterPicker ? ContentKind::Filter : ContentKind::Connection, this);
    if (kind == ConnectionPicker && !name.isEmpty())
        m_connection = name;
    // Filled again even after a cancelled picker, so that the popup follows the favorites as they
    // are now.
    fillImportOptions();
    if (name.isEmpty())
        return selectDefaultOption();
    // The kind searched for is that of the picked item, not of the picker that the user activated.
    m_importOptions->setCurrentIndex(indexOf(name, kind == ConnectionPicker ? Connection : Filter));
}
