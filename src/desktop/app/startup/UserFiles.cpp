/*
 * Prepares the user's folder and preferences from what is shipped, what an earlier domain holds
 * and what the features supply. The three functions don't call each other and share only the
 * application support folder and the application's preference domain.
 */
#include "desktop/app/startup/UserFiles.h"

#include "desktop/shell/links/OpenURL.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/QtText.h"
#include "platform/settings/PreferenceDomain.h"

namespace {

constexpr const char* kEarlierDomain = "com.MarlowLabs.Quillmark";
// Their absence tells the library window that the user has never chosen columns.
constexpr const char* kKeysWithoutDefault[] = {"displayFields.v16", "displayHeadings.v16"};
constexpr const char* kDefaultContentFiles[] = {"QMDefaultFilter.qmf", "QMDefaultConnection.qmz",
                                                "QMDefaultStyle.qms"};

QVariantMap applicationDefaults()
{
    QVariantMap defaults = {
        {Common::Preferences::bUpdateTermsOnImport.key(), "1"},
        {Common::Preferences::bUpdateTermsOnEntry.key(), "1"},
        {Common::Preferences::strOpenURLArguments.key(),
         ToQString(Common::Preferences::DefaultOpenURLArguments())},
    };
    const QFont font = QApplication::font();
    // Each key gives two defaults, as prefFontsDisplayFont for the family and
    // prefFontsDisplayFontSize for the size.
    for (const QString key : {"prefFontsDisplayFont", "prefFontsLibraryFont"}) {
        defaults[key] = font.family();
        defaults[key + "Size"] = font.pointSize();
    }
    return defaults;
}

} // namespace

void BackUpReferenceTypeTable()
{
    const CPath folder = ApplicationSupportFolder();
    CFileUtils::copy(folder / "RefTypeTable.xml", folder / "RefTypeTable.OLD.xml");
}

void InitializeUserPreferences(const FeatureList& features)
{
    PreferenceDomain& preferences = PreferenceDomain::application();
    // Any preference file of our own, whatever it holds, keeps the earlier domain from being read.
    if (!QFile::exists(preferences.file()))
        preferences.addMissing(PreferenceDomain::named(kEarlierDomain).values());

    QVariantMap defaults = applicationDefaults();
    // Run one by one, so that a feature that fails loses only its own defaults. For a key given
    // twice the later value replaces the earlier, so a feature can override the application.
    for (const auto& feature : features)
        RunReportingFailures([&] { defaults.insert(feature->defaults()); });
    // After the features, so that none of them can bring these keys back.
    for (const char* key : kKeysWithoutDefault)
        defaults.remove(key);
    // Last, so that values taken over above win over the defaults.
    preferences.addMissing(defaults);
}

void RefreshDefaultContentFiles(const CPath& shippedFolder)
{
    for (const char* name : kDefaultContentFiles) {
        const CPath source = shippedFolder / name, target = ApplicationSupportFolder() / name;
        // Any difference counts, not only an older copy: a target with a later time is replaced
        // too.
        if (GetFileTime(source) != GetFileTime(target))
            CFileUtils::copy(source, target, true);
    }
}
