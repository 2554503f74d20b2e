// dsf-hushtail-cli: the command-line front end of DSF Hushtail.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli_app.h"
#include "output_streams.h"
#include "platform.h"
#include "standard_streams.h"
#include "terminal_text.h"
#include "translation.h"

namespace {

// Whatever goes wrong, the shell gets a message and a status, never an abort.
int Run(int argc, char** argv) {
    try {
        // The parser and everything after it take UTF-8, whatever the system's code page.
        std::vector<std::string> arguments = hushtail::CommandLineArguments(argc, argv);
        std::vector<char*> pointers;
        for (std::string& argument : arguments) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        return hushtail::RunCli(static_cast<int>(arguments.size()), pointers.data());
    } catch (const std::exception& error) {
        // A file system error names its paths, and a name may hold control characters.
        hushtail::WriteVisibleLine(std::cerr,
                                   std::string(hushtail::kProgramName) + ": " + error.what());
    } catch (...) {
        std::cerr << hushtail::kProgramName << ": " << hushtail::Tr("unexpected error") << '\n';
    }
    return hushtail::kExitIncomplete;
}

}  // namespace

int main(int argc, char** argv) {
    if (!dsf::OpenStandardStreams()) {
        // A file opened now could take the place of a closed output, and get its lines.
        std::cerr << hushtail::kProgramName << ": cannot open the null device\n";
        return hushtail::kExitIncomplete;
    }
    hushtail::OutputStreams output;
    hushtail::UseUserLanguage();
    return output.Finish(Run(argc, argv));
}
