// Makes a library of sample references, or the same references as a RIS file, for trying the application at
// scale.

#include "foundation/failure/StatusError.h"
#include "foundation/text/TextPieces.h"
#include "support/SampleData.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    const auto count = argc == 3 ? Common::ParseInteger(std::string_view(argv[2])) : std::nullopt;
    if (!count) {
        std::fputs("usage: sample_library NEW.qmk|NEW.ris COUNT\n", stderr);
        return 2;
    }
    try {
        if (std::string_view(argv[1]).ends_with(".ris"))
            WriteSampleRis(argv[1], static_cast<int>(*count));
        else
            ThrowOnError(CreateSampleLibrary(argv[1], static_cast<int>(*count))->Close());
    } catch (const StatusError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
