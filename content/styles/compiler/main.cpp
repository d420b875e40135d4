// usage: compile_style ReferenceTypes.ini SOURCE.style OUTPUT.qms
//        compile_style --template STYLES-FOLDER OUTPUT     the cache template of the compiled styles

#include "StyleCompiler.h"
#include "bibstyle/ContentCacheFile.h"
#include "bibstyle/StyleArchive.h"
#include "bibstyle/StyleFile.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"

#include "foundation/text/Utf8.h"

#include <iostream>

namespace {

// What the style list knows of each shipped style before any is opened.
int writeTemplate(const CPath& folder, const CPath& output)
{
    std::vector<CContentFileInfo> records;
    for (const CPath& path : CDir(folder)) {
        Orvane::BibStyleInfoRec info;
        const auto time = GetFileTime(path);
        if (path.get_item(CPath::item_extension) != L"qms" || !time ||
            !Orvane::StyleUtils::ReadStyleInfo(path, info))
            continue;
        records.push_back({path.get_item(CPath::item_name), Common::ToUTF8(info.category), *time});
    }
    if (!CDir::create(output.get_item(CPath::item_parent)) ||
        !ContentCacheFile::WriteTemplate(output, records)) {
        std::cerr << "can't write " << output.utf8() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string_view(argv[1]) == "--template")
        return writeTemplate(argv[2], argv[3]);
    if (argc != 4) {
        std::cerr << "usage: compile_style ReferenceTypes.ini SOURCE.style OUTPUT.qms\n";
        return 2;
    }
    const CPath output = argv[3];
    try {
        const StyleCompiler compiler(Engine::BuiltInTypes::Parse(CFileUtils::read(argv[1]).value()));
        // Loading fills in what is derived, so the file is what the editor would save.
        const Orvane::BibStyleRec style = Orvane::LoadStyle(Orvane::StoreStyle(compiler.compile(argv[2])));
        if (!CDir::create(output.get_item(CPath::item_parent)) ||
            Orvane::StyleUtils::SaveStyle(output, style) != OVServices::Status::Ok)
            throw std::runtime_error("can't write " + output.utf8());
        return 0;
    } catch (const std::exception& exception) {
        std::cerr << argv[2] << ": error: " << exception.what() << '\n';
        return 1;
    }
}
