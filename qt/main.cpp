#include <filesystem>
#include <vector>

#include "dsf_hushtail_app.h"
#include "dsf_inspect.h"
#include "standard_streams.h"

int main(int argc, char** argv) {
    // Qt writes its warnings to standard error, which must not be a file being repaired.
    if (!dsf::OpenStandardStreams() || !hushtail::qt::HasDisplay()) {
        return 1;
    }
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        paths.push_back(dsf::PathFromText(argv[i]));
    }
    hushtail::qt::CDSF_HushtailApp app(std::move(paths));
    return app.InitInstance();
}
