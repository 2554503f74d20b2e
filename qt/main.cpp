#include <filesystem>
#include <vector>

#include "dsf_hushtail_app.h"
#include "dsf_inspect.h"

int main(int argc, char** argv) {
    if (!hushtail::qt::HasDisplay()) {
        return 1;
    }
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        paths.push_back(dsf::PathFromText(argv[i]));
    }
    hushtail::qt::CDSF_HushtailApp app(std::move(paths));
    return app.InitInstance();
}
