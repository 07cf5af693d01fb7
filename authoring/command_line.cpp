// authoring/command_line.cpp: options by table.
#include "authoring/command_line.h"

#include <algorithm>

#include "authoring/text.h"

namespace authoring {

namespace {
// Turns argv into one value slot per option of the tool and a list of operands. Each argument that
// looks like an option is looked up in the built-in pair first and then, by the same function, in
// the tool's table, so a plain -h or --version never reaches that table. An exit code comes back
// when the run ends here, nullopt when the tool is to go on.
constexpr Option Help{'h', "help", {}};
constexpr Option Version{'V', "version", {}};

// The option the argument names, with its value when it is written in the same argument
// ("-oDIR", "--output=DIR"); nullptr for none of them.
const Option* OptionOf(std::span<const Option> options, std::string_view argument,
                       std::optional<std::string_view>& attached) {
    attached.reset();
    if (argument.starts_with("--")) {
        std::string_view name = argument.substr(2);
        const std::size_t equals = name.find('=');
        if (equals != std::string_view::npos) {
            attached = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const auto found =
            std::find_if(options.begin(), options.end(),
                         [name](const Option& option) { return option.name == name; });
        // A value written to an option that takes none makes the argument unknown: "--quiet=1" is
        // no match for --quiet.
        if (found == options.end() || (attached && found->wants.empty())) return nullptr;
        return &*found;
    }
    // The caller lets only arguments of two or more characters through, so argument[1] is there.
    // Letter 0 is skipped: it marks an option with a long name only.
    const auto found =
        std::find_if(options.begin(), options.end(), [argument](const Option& option) {
            return option.letter != 0 && option.letter == argument[1];
        });
    if (found == options.end()) return nullptr;
    if (argument.size() > 2) {
        if (found->wants.empty()) return nullptr;  // "-hx" is no option
        attached = argument.substr(2);
    }
    return &*found;
}
}  // namespace

int UsageError(const Program& program, std::ostream& err, std::string_view what) {
    err << program.name << ": " << Printable(what) << '\n'
        << program.usage << "Try '" << program.name << " --help' for more information.\n";
    return 2;
}

std::optional<int> ReadCommandLine(const Program& program, int argc, char** argv, std::ostream& out,
                                   std::ostream& err, Arguments& arguments) {
    arguments.values.assign(program.options.size(), std::nullopt);
    arguments.operands.clear();
    const Option builtIn[] = {Help, Version};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" and an empty argument are operands too, and so is a second "--".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            arguments.operands.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string_view> attached;
        if (const Option* own = OptionOf(builtIn, argument, attached)) {
            if (own->letter == Help.letter) {
                out << program.help;
            } else {
                out << program.name << ' ' << program.version << '\n';
            }
            return 0;
        }
        const Option* option = OptionOf(program.options, argument, attached);
        if (option == nullptr) {
            return UsageError(program, err, "unknown option '" + std::string(argument) + "'");
        }
        std::string value;
        if (!option->wants.empty()) {
            // As written, without its value: "-o", "--output".
            const std::string_view written =
                argument.substr(0, argument.starts_with("--") ? 2 + option->name.size() : 2);
            // The next argument is taken whatever it looks like: "-o -q" gives -o the value "-q".
            // An empty value, as in "--output=", counts as missing.
            if (!attached && i + 1 < argc) attached = argv[++i];
            if (!attached || attached->empty()) {
                return UsageError(program, err,
                                  std::string(written) + " wants " + std::string(option->wants));
            }
            value = *attached;
        }
        // option points into program.options, so the difference is its index. A repeated option
        // overwrites its slot; one without a value leaves "" there, which differs from the nullopt
        // of an option not given.
        arguments.values[static_cast<std::size_t>(option - program.options.data())] =
            std::move(value);
    }
    return std::nullopt;
}

}  // namespace authoring
