/*
 * Creates the application's features and returns them as one ordered list. CreateFeatures starts
 * from the list of CreateShellFeatures and adds the rest behind it, so the shell's commands come
 * first in both. The position of an entry matters, since a feature may look for what others
 * provide when it attaches. The list owns the features through unique pointers and goes to the
 * caller with them.
 */
#include "desktop/app/Features.h"

#include "desktop/app/commands/FileCommands.h"
#include "desktop/app/commands/HelpCommands.h"
#include "desktop/app/commands/InkwellCommands.h"
#include "desktop/app/commands/ManuscriptTemplates.h"
#include "desktop/app/commands/RecoverLibraryCommand.h"
#include "desktop/app/commands/TextCommands.h"
#include "desktop/app/commands/TextStyleCommands.h"
#include "desktop/content/ContentManagerFactory.h"
#include "desktop/customizer/CustomizerFeature.h"
#include "desktop/editor/EditorFeature.h"
#include "desktop/files/LibraryFiles.h"
#include "desktop/filtereditor/FilterEditorFeature.h"
#include "desktop/fulltext/FullTextFeature.h"
#include "desktop/groups/GroupsFeature.h"
#include "desktop/guide/GuideFeature.h"
#include "desktop/import/ImportFeature.h"
#include "desktop/index/IndexFeature.h"
#include "desktop/library/LibraryFeature.h"
#include "desktop/manuscript/FormatPaper.h"
#include "desktop/online/OnlineFeature.h"
#include "desktop/pdf/PdfFeature.h"
#include "desktop/preferences/PreferencesFeature.h"
#include "desktop/scripting/ScriptServer.h"
#include "desktop/search/SearchFeature.h"
#include "desktop/services/ServicesFeature.h"
#include "desktop/styleeditor/StyleEditorFeature.h"
#include "desktop/sync/SyncFeature.h"
#include "desktop/terms/TermsFeature.h"
#include "desktop/tools/ToolsFeature.h"
#include "desktop/updates/UpdatesFeature.h"
#include "desktop/web/WebServicesFeature.h"

// Makes the command features alone, without the library and all that follows it. What is added
// here also turns up in CreateFeatures, ahead of everything added there, so it must not look for a
// provider from LibraryFeature or a later entry when it attaches.
FeatureList CreateShellFeatures()
{
    FeatureList features;
    features.push_back(std::make_unique<FileCommands>());
    features.push_back(std::make_unique<TextCommands>());
    features.push_back(std::make_unique<TextStyleCommands>());
    features.push_back(std::make_unique<HelpCommands>());
    features.push_back(std::make_unique<RecoverLibraryCommand>());
    features.push_back(std::make_unique<InkwellCommands>());
    features.push_back(std::make_unique<ManuscriptTemplates>());
    return features;
}

FeatureList CreateFeatures()
{
    // Goes on with the shell's list; a feature added in both functions would be created twice.
    FeatureList features = CreateShellFeatures();
    features.push_back(std::make_unique<LibraryFeature>());
    // A feature comes after those whose providers it looks for when it attaches.
    features.push_back(std::make_unique<GroupsFeature>());
    features.push_back(std::make_unique<SearchFeature>());
    features.push_back(std::make_unique<ContentManagerFactory>());
    features.push_back(std::make_unique<FilterEditorFeature>());
    features.push_back(std::make_unique<StyleEditorFeature>());
    features.push_back(std::make_unique<ImportFeature>());
    features.push_back(std::make_unique<OnlineFeature>());
    // Before the editor: its reference windows hold panes of the library's PDFs.
    features.push_back(std::make_unique<PdfFeature>());
    features.push_back(std::make_unique<EditorFeature>());
    features.push_back(std::make_unique<FullTextFeature>());
    features.push_back(std::make_unique<LibraryFiles>());
    features.push_back(std::make_unique<FormatPaper>());
    features.push_back(std::make_unique<TermsFeature>());
    features.push_back(std::make_unique<ToolsFeature>());
    features.push_back(std::make_unique<ScriptServer>());
    features.push_back(std::make_unique<ServicesFeature>());
    features.push_back(std::make_unique<IndexFeature>());
    // The includes above are in alphabetical order, but this list is not: a new feature takes its
    // place by the providers it needs and by those that need it, and sorting the list would break
    // that.
    features.push_back(std::make_unique<PreferencesFeature>());
    features.push_back(std::make_unique<WebServicesFeature>());
    features.push_back(std::make_unique<SyncFeature>());
    features.push_back(std::make_unique<CustomizerFeature>());
    features.push_back(std::make_unique<UpdatesFeature>());
    features.push_back(std::make_unique<GuideFeature>());
    return features;
}
