#include "parser_texts.h"

#include <memory>
#include <regex>
#include <utility>

#include "display_width.h"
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

// An error CLI11 words in English: its type, the English as a pattern whose groups are what
// it names, and the same in the user's language with %s for those. (The type, not the name
// the error gives itself: an error in a subcommand takes the subcommand's name.)
struct KnownError {
    bool (*isOfType)(const CLI::ParseError&);
    const char* english;
    const char* text;
};

}  // namespace

void UseUserLanguageForHelp(CLI::App& app) {
    auto formatter = std::make_shared<DisplayWidthFormatter>();
    const std::pair<const char*, const char*> labels[] = {
        {"Usage", Tr("Usage")},           {"OPTIONS", Tr("OPTIONS")},
        {"SUBCOMMAND", Tr("SUBCOMMAND")}, {"Positionals", Tr("Positionals")},
        {"REQUIRED", Tr("REQUIRED")},     {"Needs", Tr("Needs")},
        {"Excludes", Tr("Excludes")},     {"DIR", Tr("DIR")},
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

std::string UsageErrorText(const CLI::ParseError& error) {
    const KnownError knownErrors[] = {
        {IsA<CLI::RequiredError>, "A subcommand is required",
         Tr("a subcommand is required: inspect or convert")},
        {IsA<CLI::RequiredError>, "(.+) is required", Tr("%s is required")},
        {IsA<CLI::ExcludesError>, "(\\S+) excludes (\\S+)", Tr("%s cannot be given with %s")},
        {IsA<CLI::RequiresError>, "(\\S+) requires (\\S+)", Tr("%s needs %s")},
        {IsA<CLI::ArgumentMismatch>, "(\\S+): [0-9]+ required .* missing", Tr("%s needs a value")},
        {IsA<CLI::ArgumentMismatch>, "(\\S+): At Most [0-9]+ required but received [0-9]+",
         Tr("%s may be given once only")},
        {IsA<CLI::ConversionError>, "Could not convert: (\\S+) = (.*)",
         Tr("%s does not take the value %s")},
        {IsA<CLI::ExtrasError>, "The following argument was not expected: (.*)",
         Tr("this argument was not expected: %s")},
        {IsA<CLI::ExtrasError>, "The following arguments were not expected: (.*)",
         Tr("these arguments were not expected: %s")},
    };
    const std::string english = error.what();
    for (const KnownError& known : knownErrors) {
        std::smatch match;
        if (known.isOfType(error) && std::regex_match(english, match, std::regex(known.english))) {
            const std::string first = match.size() > 1 ? match[1].str() : std::string();
            const std::string second = match.size() > 2 ? match[2].str() : std::string();
            return Format(known.text, {first, second});
        }
    }
    // The tool's own checks, and whatever else CLI11 might say, as they are.
    return english;
}

}  // namespace hushtail
