// SPDX-License-Identifier: MIT
#include "cli/args.h"

#include <algorithm>
#include <vector>

#include "cipher/cipher.h"
#include "cli/option_table.h"

namespace kalvex::cli {

namespace {

// No option starts with a digit, so "-5" is a negative key number and "-5 7 QUJD" a combined
// line with a negative key one, both usable without "--".
bool LooksLikeOption(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

Command HelpFor(std::optional<CommandId> topic) {
    Command c;
    c.id = CommandId::kHelp;
    c.helpTopic = topic;
    return c;
}

// The values of `option`, named by rest[i], as "--name VALUE", "--name=VALUE" or "--keys K1 K2";
// advances i past them. A value is taken whatever it looks like, so a file name may start with
// "-" and a key number may be negative.
std::vector<std::string_view> TakeValues(const OptionSpec& option,
                                         std::span<const std::string_view> rest, std::size_t& i) {
    const std::size_t count = ValueCount(option.value);
    const std::string_view arg = rest[i];
    std::vector<std::string_view> values;
    if (count == 1 && arg.size() > option.name.size()) {
        values.push_back(arg.substr(option.name.size() + 1));  // after "="
    } else {
        for (; values.size() < count && i + 1 < rest.size(); ++i) {
            values.push_back(rest[i + 1]);
        }
    }
    if (values.size() < count || (count == 1 && values.front().empty())) {
        throw UsageError("missing argument: '" + std::string(option.name) + "' needs " +
                         std::string(ValueDescription(option.value)));
    }
    return values;
}

// What the operands of a text are called in the synopsis that fits the options given:
// CIPHERTEXT after "--keys", LINE without.
std::string OperandName(const CommandSpec& command, const std::vector<const OptionSpec*>& given) {
    std::string_view name;
    for (const Synopsis& synopsis : command.synopses) {
        bool fits = synopsis.required.empty();
        for (const OptionSpec* option : given) {
            fits = fits || option->name == synopsis.required;
        }
        if (fits) {
            name = synopsis.operands;
        }
    }
    if (name.starts_with('[')) {
        name = name.substr(1, name.size() - 2);
    }
    return std::string(name);
}

void TakeOperands(const CommandSpec& spec, std::span<const std::string_view> operands,
                  bool afterDashes, const std::vector<const OptionSpec*>& given, Command& c) {
    if (spec.operands == ValueKind::kKeyNumbers) {
        if (operands.size() < 2) {
            throw UsageError("missing argument: '" + std::string(spec.name) +
                             "' needs two key numbers");
        }
        if (operands.size() > 2) {
            throw UsageError("too many arguments");
        }
        c.keys = KeyNumbers{ParseKeyNumberArg(operands[0]), ParseKeyNumberArg(operands[1])};
        return;
    }
    if (operands.size() > (spec.textOperand ? 1 : 0)) {
        throw UsageError("too many arguments");
    }
    if (!operands.empty() && c.inPath) {
        throw UsageError("'--in' and " + OperandName(spec, given) + " both given: use one of them");
    }
    // A TEXT of "-" before "--" means standard input, as for any filter.
    if (!operands.empty() && !(operands.front() == "-" && !afterDashes)) {
        c.text = operands.front();
        c.textAfterDashes = afterDashes;
    }
}

// A command's options, each applied by its entry in the table, and its operands; options stand
// anywhere before "--".
Command ParseCommand(const CommandSpec& spec, std::span<const std::string_view> rest) {
    ParseState state;
    state.command.id = spec.id;
    std::vector<std::string_view> operands;
    std::vector<const OptionSpec*> given;
    bool afterDashes = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string_view arg = rest[i];
        if (state.optionsEnded || !LooksLikeOption(arg)) {
            operands.push_back(arg);
            afterDashes = state.optionsEnded;
            continue;
        }
        const OptionSpec* option = FindOption(arg, spec.Mask());
        if (option == nullptr) {
            throw UsageError("unknown option '" + ShowArg(arg) + "'");
        }
        if (option->once && std::find(given.begin(), given.end(), option) != given.end()) {
            throw UsageError("option '" + std::string(option->name) + "' given more than once");
        }
        given.push_back(option);
        const std::vector<std::string_view> values = TakeValues(*option, rest, i);
        option->apply(*option, values, state);
        if (state.done) {
            return state.command;
        }
    }
    TakeOperands(spec, operands, afterDashes, given, state.command);
    return state.command;
}

// "help [COMMAND]" and "--help [COMMAND]".
Command ParseHelp(std::span<const std::string_view> rest) {
    if (rest.size() > 1) {
        throw UsageError("too many arguments");
    }
    // help has no page of its own: the general help is where it is described.
    if (rest.empty() || rest.front() == "--help" || rest.front() == "help") {
        return HelpFor(std::nullopt);
    }
    const CommandSpec* command = FindCommand(rest.front());
    if (command == nullptr || command->help.empty()) {
        throw UsageError("unknown command '" + ShowArg(rest.front()) + "'");
    }
    return HelpFor(command->id);
}

}  // namespace

std::string ShowArg(std::string_view arg) {
    constexpr std::size_t kMaxShown = 40;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    for (std::size_t i = 0; i < arg.size() && i < kMaxShown; ++i) {
        const auto c = static_cast<unsigned char>(arg[i]);
        if (c == '\\') {
            shown += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        } else {
            shown += static_cast<char>(c);
        }
    }
    if (arg.size() > kMaxShown) {
        shown += "...";
    }
    return shown;
}

std::int64_t ParseKeyNumberArg(std::string_view arg) {
    std::size_t pos = 0;
    const std::optional<std::int64_t> value = ReadKeyNumber(arg, pos);
    if (!value || pos != arg.size()) {
        throw UsageError("key number '" + ShowArg(arg) + "' is not a signed 64-bit integer");
    }
    return *value;
}

Command ParseArgs(std::span<const std::string_view> args) {
    if (args.empty()) {
        throw UsageError("missing command");
    }
    const std::string_view first = args.front();
    const auto rest = args.subspan(1);
    if (const OptionSpec* option = FindOption(first, kTop)) {
        ParseState state;
        state.atTop = true;
        option->apply(*option, {}, state);
        if (state.command.id == CommandId::kHelp) {
            return ParseHelp(rest);
        }
        if (!rest.empty()) {
            throw UsageError("too many arguments");
        }
        return state.command;
    }
    if (const CommandSpec* command = FindCommand(first)) {
        return command->id == CommandId::kHelp ? ParseHelp(rest) : ParseCommand(*command, rest);
    }
    if (LooksLikeOption(first)) {
        throw UsageError("unknown option '" + ShowArg(first) + "'");
    }
    throw UsageError("unknown command '" + ShowArg(first) + "'");
}

}  // namespace kalvex::cli
