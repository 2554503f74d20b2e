#include "parser_texts.h"
#include "fact_words.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal_text.h"
#include "translation.h"

namespace hushtail {
namespace {

// One line of the help as CLI11 lays it out, with the description in a column of its own;
// measured by display width rather than bytes, so that Japanese labels line up too.
std::string HelpLine(const std::string& name, const std::string& description, std::size_t column) {
    std::string line = "  " + name;
    const std::size_t width = DisplayWidth(line);
    if (width < column) {
        line.append(column - width, ' ');
    } else if (!description.empty()) {
        line += '\n';
        line.append(column, ' ');
    }
    for (const char c : description) {
        line += c;
        if (c == '\n') {
            line.append(column, ' ');
        }
    }
    return line + '\n';
}

class DisplayWidthFormatter : public CLI::Formatter {
  public:
    std::string make_option(const CLI::Option* option, bool positional) const override {
        return HelpLine(make_option_name(option, positional) + make_option_opts(option),
                        make_option_desc(option), get_column_width());
    }
};

template <typename Error>
bool IsA(const CLI::ParseError& error) {
    return dynamic_cast<const Error*>(&error) != nullptr;
}

// The app and the subcommands it took, in the order CLI11 checks them. CLI11 words its errors in
// English only; what it stopped at is read here from what it had taken in by then (which
// subcommand, how often each option came) rather than from those words, which change with its
// versions.
std::vector<const CLI::App*> ParsedCommands(const CLI::App& app) {
    std::vector<const CLI::App*> commands{&app};
    for (std::size_t i = 0; i < commands.size(); ++i) {
        for (const CLI::App* subcommand : commands[i]->get_subcommands()) {
            commands.push_back(subcommand);
        }
    }
    return commands;
}

// The first option of the parsed commands that breaks a rule, in the order CLI11 checks them,
// so that of two broken rules of a kind the one it stopped at is named.
template <typename Broken>
const CLI::Option* FirstOption(const std::vector<const CLI::App*>& commands, Broken broken) {
    for (const CLI::App* command : commands) {
        for (const CLI::Option* option : command->get_options()) {
            if (broken(*option)) {
                return option;
            }
        }
    }
    return nullptr;
}

// The first option given with a related option (one it excludes, or one it needs) that is
// given, or is not, as `given` says; and that related option.
std::pair<const CLI::Option*, const CLI::Option*> FirstRelation(
    const std::vector<const CLI::App*>& commands,
    std::set<CLI::Option*> (CLI::Option::*related)() const, bool given) {
    const CLI::Option* other = nullptr;
    const CLI::Option* option = FirstOption(commands, [&](const CLI::Option& candidate) {
        if (candidate.count() == 0) {
            return false;
        }
        for (const CLI::Option* relative : (candidate.*related)()) {
            if ((relative->count() > 0) == given) {
                other = relative;
                return true;
            }
        }
        return false;
    });
    return {option, other};
}

// The arguments no command took, in the order given. CLI11 keeps among them the "--" that ends
// the options, which is expected wherever it stands.
std::vector<std::string> UnexpectedArguments(const CLI::App& app) {
    std::vector<std::string> unexpected = app.remaining(true);
    std::erase(unexpected, "--");
    return unexpected;
}

std::string UnexpectedArgumentsText(const std::vector<std::string>& unexpected) {
    std::string list;
    for (const std::string& argument : unexpected) {
        list += (list.empty() ? "" : " ") + argument;
    }
    return Format(TrN("this argument was not expected: %s", "these arguments were not expected: %s",
                      unexpected.size()),
                  {list});
}

// The option named by the command line's last argument ("--name" or "--name="), if it takes a
// value: CLI11 takes an option's value from the next argument whatever that looks like, so a
// value is missing only when nothing follows the option.
const CLI::Option* OptionWithoutItsValue(const std::vector<const CLI::App*>& commands,
                                         std::string_view lastArgument) {
    if (lastArgument.ends_with('=')) {
        lastArgument.remove_suffix(1);
    }
    if (!lastArgument.starts_with('-')) {
        return nullptr;
    }
    for (auto command = commands.rbegin(); command != commands.rend(); ++command) {
        const CLI::Option* option = (*command)->get_option_no_throw(std::string(lastArgument));
        if (option != nullptr) {
            return option->get_items_expected_min() > 0 ? option : nullptr;
        }
    }
    return nullptr;
}

// An option given more often than it takes values, where CLI11 refuses rather than takes the
// last.
bool GivenTooOften(const CLI::Option& option) {
    return option.get_multi_option_policy() == CLI::MultiOptionPolicy::Throw &&
           option.count() > static_cast<std::size_t>(std::max(option.get_items_expected_max(), 1));
}

// A flag whose value does not read as yes or no: every flag of the tool sets a bool.
bool HasUnreadableFlagValue(const CLI::Option& option) {
    if (option.count() == 0 || option.get_items_expected_max() != 0) {
        return false;
    }
    try {
        static_cast<void>(option.as<bool>());
        return false;
    } catch (const CLI::ConversionError&) {
        return true;
    }
}

}  // namespace

void UseUserLanguageForHelp(CLI::App& app) {
    auto formatter = std::make_shared<DisplayWidthFormatter>();
    const std::pair<const char*, const char*> labels[] = {
        {"Usage", Tr("Usage")},
        {"OPTIONS", Tr("OPTIONS")},
        {"SUBCOMMAND", Tr("SUBCOMMAND")},
        {"Positionals", Tr("Positionals")},
        {"REQUIRED", Tr("REQUIRED")},
        {"Needs", Tr("Needs")},
        {"Excludes", Tr("Excludes")},
        {"DIR", Tr("DIR")},
        {"FILE", Tr("FILE")},
    };
    for (const auto& [key, label] : labels) {
        formatter->label(key, label);
    }
    app.formatter(formatter);
    app.option_defaults()->group(Tr("Options"));
    app.set_help_flag("-h,--help", Tr("Print this help message and exit"));
}

void UseUserLanguageForSubcommand(CLI::App& subcommand) {
    subcommand.group(Tr("Subcommands"));
    // CLI11 makes a subcommand's help flag before it takes the app's option defaults over.
    subcommand.get_help_ptr()->group(Tr("Options"));
}

std::string UsageErrorText(const CLI::App& app, const CLI::ParseError& error,
                           std::string_view lastArgument) {
    const std::vector<const CLI::App*> commands = ParsedCommands(app);
    // CLI11 checks what is required before it looks at what it did not take: "inspect --bogus"
    // lacks a path because it holds an option that does not exist, and that is what to say.
    if (IsA<CLI::RequiredError>(error) || IsA<CLI::ExtrasError>(error)) {
        const std::vector<std::string> unexpected = UnexpectedArguments(app);
        if (!unexpected.empty()) {
            return UnexpectedArgumentsText(unexpected);
        }
    }
    if (IsA<CLI::RequiredError>(error)) {
        if (app.get_subcommands().empty()) {
            return Tr("a subcommand is required: inspect or convert");
        }
        const CLI::Option* missing = FirstOption(commands, [](const CLI::Option& option) {
            return option.get_required() && option.count() == 0;
        });
        if (missing != nullptr) {
            return Format(Tr("%s is required"), {missing->get_name()});
        }
    }
    if (IsA<CLI::ExcludesError>(error)) {
        const auto [option, other] = FirstRelation(commands, &CLI::Option::get_excludes, true);
        if (option != nullptr) {
            return Format(Tr("%s cannot be given with %s"),
                          {option->get_name(), other->get_name()});
        }
    }
    if (IsA<CLI::RequiresError>(error)) {
        const auto [option, other] = FirstRelation(commands, &CLI::Option::get_needs, false);
        if (option != nullptr) {
            return Format(Tr("%s needs %s"), {option->get_name(), other->get_name()});
        }
    }
    if (IsA<CLI::ArgumentMismatch>(error)) {
        // A missing value stops CLI11 while it reads the arguments, before it counts them.
        if (const CLI::Option* option = OptionWithoutItsValue(commands, lastArgument)) {
            return Format(Tr("%s needs a value"), {option->get_name()});
        }
        if (const CLI::Option* option = FirstOption(commands, GivenTooOften)) {
            return Format(Tr("%s may be given once only"), {option->get_name()});
        }
    }
    if (IsA<CLI::ConversionError>(error)) {
        if (const CLI::Option* option = FirstOption(commands, HasUnreadableFlagValue)) {
            // The value read: of a flag given twice, the last.
            return Format(Tr("%s does not take the value %s"),
                          {option->get_name(), option->reduced_results().back()});
        }
    }
    // The tool's own checks, and whatever else CLI11 might say, as they are.
    return error.what();
}

}  // namespace hushtail
