// dsf-hushtail-cli: the command-line front end of DSF Hushtail.
#include <exception>
#include <iostream>

#include "cli_app.h"

int main(int argc, char** argv) {
    // Whatever goes wrong, the shell gets a message and a status, never an abort.
    try {
        return hushtail::RunCli(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "dsf-hushtail-cli: " << error.what() << '\n';
    } catch (...) {
        std::cerr << "dsf-hushtail-cli: unexpected error\n";
    }
    return hushtail::kExitIncomplete;
}
