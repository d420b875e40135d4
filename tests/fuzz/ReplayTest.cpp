/*
 * Replays kept inputs through the fuzz targets as ordinary tests, without a fuzzing engine. Each
 * target in the table becomes one test case, which feeds the files of its folder to its reader one
 * by one. An exception is reported with the file's name. A further test keeps the table and the
 * folders in step.
 */
#include "fuzz/FuzzTargets.h"
#include "support/engine/TestEngine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

struct Target {
    const char* name; // Of its folder of inputs, and of its fuzzing program less "fuzz_".
    void (*read)(std::string_view);
};

// A new reader needs a row here and a folder of inputs with the same name. The names also become
// test names, so they must be unique and hold only letters, digits and underscores.
const Target kTargets[] = {
    {"import_filter", Fuzz::ImportFilter}, {"import_table", Fuzz::ImportTable},
    {"import_xml", Fuzz::ImportXml},       {"format_detection", Fuzz::FormatDetection},
    {"remote_reply", Fuzz::RemoteReply},   {"term_file", Fuzz::TermFile},
    {"style_file", Fuzz::StyleFile},       {"saved_search", Fuzz::SavedSearch},
    {"smart_group", Fuzz::SmartGroup},     {"zip_archive", Fuzz::ZipArchive},
    {"docx_package", Fuzz::DocxPackage},   {"rtf_scan", Fuzz::RtfScan},
    {"odt_scan", Fuzz::OdtScan},           {"pdf_text", Fuzz::PdfText},
    {"pdf_notes", Fuzz::PdfNotes},         {"citation_field", Fuzz::CitationField},
    {"event_frame", Fuzz::EventFrame},     {"sync_reply", Fuzz::SyncReply},
    {"update_feed", Fuzz::UpdateFeed},     {"pdf_pages", Fuzz::PdfPages},
    {"property_list", Fuzz::PropertyList},
};

// GoogleTest finds this through the namespace of Target, so the two must stay together; without it
// a failure would show the struct's raw bytes.
void PrintTo(const Target& target, std::ostream* stream)
{
    *stream << target.name;
}

class Replay : public testing::TestWithParam<Target> {
protected:
    // Runs once before the first case, so the engine is bound before a reader needs it.
    static void SetUpTestSuite() { BindTestEngine(); }
};

// The seeds and every input that once found a fault.
TEST_P(Replay, KeptInputsReadWithoutFault)
{
    const QDir folder(QStringLiteral(QUILLMARK_FUZZ_CORPUS "/") + GetParam().name);
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    // A missing folder lists no files either, so a lost set of inputs fails instead of passing
    // unseen.
    ASSERT_FALSE(names.isEmpty()) << folder.path().toStdString();
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        // The try lies inside the loop so that one bad input doesn't hide the ones after it. Fault
        // arrives here too, being a std::logic_error.
        try {
            GetParam().read({bytes.constData(), std::size_t(bytes.size())});
        } catch (const std::exception& error) {
            ADD_FAILURE() << name.toStdString() << ": " << error.what();
        }
    }
}

TEST(Replay, EveryFolderOfInputsHasItsReader)
{
    QStringList names;
    for (const Target& target : kTargets)
        names << target.name;
    // The folders are listed by name while the table has no such order, so the names are sorted
    // before they are compared.
    names.sort();
    EXPECT_EQ(QDir(QUILLMARK_FUZZ_CORPUS).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), names);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
