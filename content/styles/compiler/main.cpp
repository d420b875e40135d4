// usage: compile_style ReferenceTypes.ini SOURCE.style OUTPUT.qms

#include "StyleCompiler.h"
#include "bibstyle/StyleArchive.h"
#include "bibstyle/StyleFile.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"

#include <iostream>

int main(int argc, char** argv)
{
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
            !Orvane::StyleUtils::SaveStyle(output, style))
            throw std::runtime_error("can't write " + output.utf8());
        return 0;
    } catch (const std::exception& exception) {
        std::cerr << argv[2] << ": error: " << exception.what() << '\n';
        return 1;
    }
}
