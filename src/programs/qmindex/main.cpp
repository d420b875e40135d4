// qmindex: the desktop's search of references. It indexes the record files that Quillmark keeps for its
// libraries, and finds references by their words, for the command line and for other programs.

#include "foundation/strings/WordForms.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/IndexEvents.h"
#include "platform/events/ProgramEvents.h"
#include "programs/qmindex/MetadataIndex.h"
#include "programs/qmindex/RecordFileImporter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

using namespace Platform;

namespace {

constexpr auto kUsage = R"(Usage:
  qmindex [--verbose] index PATH...   index record files, data folders, libraries or library packages
  qmindex find [--all] WORD...        the references that hold every word: name, then record file;
                                      the best 100, or all
  qmindex open RECORD-FILE            the reference in Quillmark
  qmindex serve                       answer other programs' finds until ended
)";

constexpr std::chrono::seconds kOpenTimeout{10};

int complain(const QString& message)
{
    std::cerr << "qmindex: " << message.toStdString() << '\n';
    return 1;
}

int index(const QStringList& paths, bool verbose)
{
    MetadataIndex metadata(MetadataIndex::defaultFolder(), IndexShard::Use::Indexing);
    RecordFileImporter importer(metadata, [verbose](const QString& file, const QString& failure) {
        if (!failure.isEmpty())
            std::cerr << "qmindex: " << file.toStdString() << ": " << failure.toStdString() << '\n';
        else if (verbose)
            std::cout << "indexed " << file.toStdString() << '\n';
    });
    bool found = true;
    for (const QString& path : paths) {
        if (!importer.importPath(path)) {
            complain(path + ": no record files there.");
            found = false;
        }
    }
    std::cout << "Indexed " << importer.indexed()
              << (importer.indexed() == 1 ? " record file" : " record files");
    if (importer.failed() > 0)
        std::cout << ", " << importer.failed() << " could not be indexed";
    std::cout << ".\n";
    return found && importer.failed() == 0 ? 0 : 1;
}

int find(const QStringList& words, bool all)
{
    constexpr int kBest = 100;
    const MetadataIndex metadata(MetadataIndex::defaultFolder());
    qint64 total = 0;
    const auto hits =
        metadata.find(words.join(' '), all ? MetadataIndex::kAll : kBest, all ? nullptr : &total);
    for (const MetadataIndex::Hit& hit : hits)
        std::cout << hit.displayName.toStdString() << '\t' << hit.file.toStdString() << '\n';
    if (hits.empty())
        return complain("No matching records were found.");
    // Those whose files have gone, which the index still counts, aren't found.
    if (const qint64 more = total - std::ssize(hits); more > 0 && std::ssize(hits) == kBest) {
        std::cout << std::flush;
        std::cerr << "qmindex: " << QString::fromStdWString(countText(more)).toStdString()
                  << " more records hold " << (words.size() == 1 ? "the word" : "the words")
                  << "; qmindex find --all lists them all.\n";
    }
    return 0;
}

// The library of a record file: N.qmk beside its data folder N.Data, whose SpotLight folder holds the file.
QString libraryOf(const QString& recordFile)
{
    const QFileInfo data(QFileInfo(QFileInfo(recordFile).absolutePath()).absolutePath());
    return data.absolutePath() + '/' + data.completeBaseName() + ".qmk";
}

// In the running application, or in one started for it.
int open(const QString& file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    if (!QFileInfo(path).isFile() || QFileInfo(path).suffix() != "qmr")
        return complain(file + ": no record file.");
    // The application opens nothing for it then, without a word.
    if (const QString library = libraryOf(path); !QFileInfo::exists(library))
        return complain(file + ": its library, " + library + ", is not there.");
    if (const auto quillmark = EventEndpoint::shared().connectTo(kDesktopProgram)) {
        EventValue parameters;
        parameters.set(kDirectParameter, EventValue::List{path.toStdString()});
        const EventReply reply = quillmark->call({kCoreEventClass, kOpenDocuments, parameters}, kOpenTimeout);
        return reply.ok() || reply.error == EventError::TimedOut
                   ? 0
                   : complain(QString::fromStdString(reply.message));
    }
    if (!QProcess::startDetached(Folders::programs() + "/quillmark", {path}))
        return complain("Quillmark could not be started.");
    return 0;
}

int serve()
{
    const MetadataIndex metadata(MetadataIndex::defaultFolder());
    EventEndpoint& endpoint = EventEndpoint::shared();
    if (!endpoint.listen(Index::kIndexProgram))
        return complain("Another qmindex is serving already.");
    endpoint.setHandler(Index::kIndexEventClass, Index::kFind, [&](const Event& event, EventConnection&) {
        EventValue::List hits;
        for (const MetadataIndex::Hit& hit :
             metadata.find(QString::fromStdString(event.parameters[Index::kText].valueOr(std::string())))) {
            EventValue record;
            record.set(Index::kDisplayName, hit.displayName.toStdString());
            record.set(Index::kFile, hit.file.toStdString());
            hits.push_back(std::move(record));
        }
        EventReply reply;
        reply.value.set(Index::kHits, std::move(hits));
        return reply;
    });
    const int status = QCoreApplication::exec();
    endpoint.close();
    return status;
}

// A run that makes the index anew looks up each word of each record in the tables of words that SQLite
// gathers, hundreds of megabytes in all, at random: on pages of 4 KB nearly every look-up missed the
// processor's table of pages too. The C library puts its heaps on the system's large pages only where its
// settings say so as the program starts, so such a run starts itself again with them; where it can't, it goes
// on as it is. A run over an index that is there stores only what changed, which a start costs more than it
// gains.
void startAgainOnLargePages(char** argv)
{
    constexpr std::string_view kSetting = "glibc.malloc.hugetlb";
    const char* given = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> settings = given ? std::optional<std::string>(given) : std::nullopt;
    if (settings && settings->find(kSetting) != std::string::npos)
        return; // Started again already, or the user chose.
    const std::string value =
        (settings && !settings->empty() ? *settings + ':' : std::string()) + std::string(kSetting) + "=1";
    if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0)
        return;
    ::execv("/proc/self/exe", argv);
    if (settings)
        ::setenv("GLIBC_TUNABLES", settings->c_str(), 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
}

bool isIndexing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verbose") != 0 && std::strcmp(argv[i], "-v") != 0)
            return std::strcmp(argv[i], "index") == 0;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (isIndexing(argc, argv) && MetadataIndex::isMadeAnewAt(MetadataIndex::defaultFolder()))
        startAgainOnLargePages(argv);
    ::umask(077); // The index and the lists of indexed files are the user's alone.
    // A run's threads allocate and free hundreds of megabytes in turn: their heaps are kept grown, where
    // giving memory back and growing again a little at a time changes the address space each time, which
    // holds up every other thread's page faults.
    mallopt(M_TOP_PAD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("qmindex");
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool verbose = arguments.removeAll("--verbose") + arguments.removeAll("-v") > 0;
    const bool all = arguments.value(0) == "find" && arguments.removeAll("--all") > 0;
    const QString command = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    try {
        if (command == "index" && !rest.isEmpty())
            return index(rest, verbose);
        if (command == "find" && !rest.isEmpty())
            return find(rest, all);
        if (command == "open" && rest.size() == 1)
            return open(rest.front());
        if (command == "serve" && rest.isEmpty())
            return serve();
    } catch (const std::exception& failure) {
        return complain(QString::fromUtf8(failure.what()));
    }
    std::cerr << kUsage;
    return 2;
}
