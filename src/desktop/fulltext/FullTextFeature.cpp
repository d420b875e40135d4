#include "desktop/fulltext/FullTextFeature.h"

#include "desktop/fulltext/library/FullTextCommands.h"
#include "desktop/fulltext/library/FullTextController.h"
#include "widgets/commands/Command.h"

void FullTextFeature::initialize()
{
    CommandRegistry::add(
        {&kFindFullText, &kCancelFindFullText, &kAuthenticate, &kPauseFindFullText, &kResumeFindFullText});
}

void FullTextFeature::attach(ILibraryWindow& library)
{
    new FullTextController(library, m_tasks);
}

void FullTextFeature::willQuit()
{
    m_tasks.CancelTasksForSink(nullptr);
}
