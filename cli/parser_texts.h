// The words of the command-line parser (CLI11) in the user's language: the headings and
// labels of the help, lined up by the width the terminal gives each character, and the
// usage errors, which CLI11 words in English.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

namespace hushtail {

// Gives the app a help in the user's language: before the subcommands are added, which take
// the app's help flag and option group over.
void UseUserLanguageForHelp(CLI::App& app);

// Gives a subcommand, once added, its heading in the app's help, and its own help flag the
// option group of the app's options.
void UseUserLanguageForSubcommand(CLI::App& subcommand);

// The usage error in the user's language, told by the error's type and what the app had taken
// in when CLI11 stopped, and by the command line's last argument (an option left without its
// value is the last). An error of the tool's own checks is worded by the tool already and stays
// as it is, as does one of CLI11 that those do not tell.
std::string UsageErrorText(const CLI::App& app, const CLI::ParseError& error,
                           std::string_view lastArgument);

}  // namespace hushtail
