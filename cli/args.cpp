// SPDX-License-Identifier: MIT
#include "cli/args.h"

#include <vector>

#include "cipher/cipher.h"
#include "cli/option_table.h"

namespace kalvex::cli {

namespace {

// A command with a help of its own: every one but help itself.
bool HasOwnHelp(std::string_view name) {
    const CommandSpec* command = FindCommand(name);
    return command != nullptr && !command->usage.empty();
}

// No option starts with a digit, so "-5" is a negative key number and "-5 7 QUJD" a combined
// line with a negative key one, both usable without "--".
bool LooksLikeOption(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

Command HelpFor(std::string_view topic) {
    Command c;
    c.kind = CommandKind::kHelp;
    c.helpTopic = topic;
    return c;
}

// "--name VALUE" or "--name=VALUE" at rest[i]; advances i past the value. The value is taken
// whatever it looks like, so a file name may start with "-". `what` names the value in the
// message for a missing one.
std::optional<std::string_view> ValueOption(std::string_view name, std::string_view what,
                                            std::span<const std::string_view> rest,
                                            std::size_t& i) {
    const std::string_view arg = rest[i];
    std::string_view value;
    const auto missing = [&] {
        return UsageError("missing argument: '" + std::string(name) + "' needs " +
                          std::string(what));
    };
    if (arg == name) {
        if (i + 1 >= rest.size()) {
            throw missing();
        }
        value = rest[++i];
    } else if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
    } else {
        return std::nullopt;
    }
    if (value.empty()) {
        throw missing();
    }
    return value;
}

codepage::Encoding EncodingNamed(std::string_view name) {
    const std::optional<codepage::Encoding> encoding = codepage::FindEncoding(name);
    if (!encoding) {
        throw UsageError("unknown encoding '" + ShowArg(name) +
                         "' ('kalvex-cli encodings' lists the names)");
    }
    return *encoding;
}

void SetOnce(std::optional<std::string_view>& slot, std::string_view name, std::string_view value) {
    if (slot) {
        throw UsageError("option '" + std::string(name) + "' given more than once");
    }
    slot = value;
}

// encrypt and decrypt: the options the table gives them and one TEXT, options anywhere before
// "--". A TEXT of "-" before "--" means standard input, as for any filter.
Command ParseCipherCommand(CommandKind kind, std::string_view name,
                           std::span<const std::string_view> rest) {
    const CommandMask mask = FindCommand(name)->mask;
    Command c;
    c.kind = kind;
    std::vector<std::string_view> positional;
    bool optionsEnded = false;
    bool textAfterDashes = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string_view arg = rest[i];
        if (optionsEnded || !LooksLikeOption(arg)) {
            positional.push_back(arg);
            textAfterDashes = optionsEnded;
            continue;
        }
        const OptionSpec* option = FindOption(arg, mask);
        if (option == nullptr) {
            throw UsageError("unknown option '" + ShowArg(arg) + "'");
        }
        switch (option->id) {
            case OptionId::kEndOfOptions:
                optionsEnded = true;
                break;
            case OptionId::kHelp:
                return HelpFor(name);
            case OptionId::kKeys:
                if (c.keys) {
                    throw UsageError("option '--keys' given more than once");
                }
                if (rest.size() - i - 1 < 2) {
                    throw UsageError("missing argument: '--keys' needs two key numbers");
                }
                // The next two arguments are the numbers, whatever they look like.
                c.keys = KeyNumbers{ParseKeyNumberArg(rest[i + 1]), ParseKeyNumberArg(rest[i + 2])};
                i += 2;
                break;
            case OptionId::kIn:
                SetOnce(c.inPath, option->name, *ValueOption(option->name, "a file name", rest, i));
                break;
            case OptionId::kOut:
                SetOnce(c.outPath, option->name,
                        *ValueOption(option->name, "a file name", rest, i));
                break;
            case OptionId::kEncoding: {
                const std::string_view value =
                    *ValueOption(option->name, "an encoding name", rest, i);
                if (c.encoding || c.detectEncoding) {
                    throw UsageError("option '--encoding' given more than once");
                }
                if (value != option->extraValue) {
                    c.encoding = EncodingNamed(value);
                } else if ((option->extraValueCommands & mask) != 0) {
                    c.detectEncoding = true;
                } else {
                    throw UsageError(
                        "'--encoding auto' is for decrypt: encrypt needs the code page "
                        "to write in");
                }
                break;
            }
            case OptionId::kVerbose:
                c.verbose = true;
                break;
            case OptionId::kVersion:
                throw UsageError("unknown option '" + ShowArg(arg) + "'");
        }
    }
    if (positional.size() > 1) {
        throw UsageError("too many arguments");
    }
    if (!positional.empty() && c.inPath) {
        const std::string_view what =
            kind == CommandKind::kEncrypt ? "TEXT" : (c.keys ? "CIPHERTEXT" : "LINE");
        throw UsageError("'--in' and " + std::string(what) + " both given: use one of them");
    }
    if (!positional.empty() && !(positional.front() == "-" && !textAfterDashes)) {
        c.text = positional.front();
        c.textAfterDashes = textAfterDashes;
    }
    return c;
}

Command ParseEncodings(std::span<const std::string_view> rest) {
    for (const std::string_view arg : rest) {
        if (FindOption(arg, kEncodingsCommand) != nullptr) {  // --help, its only option
            return HelpFor("encodings");
        }
    }
    if (!rest.empty()) {
        throw LooksLikeOption(rest.front())
            ? UsageError("unknown option '" + ShowArg(rest.front()) + "'")
            : UsageError("too many arguments");
    }
    Command c;
    c.kind = CommandKind::kEncodings;
    return c;
}

Command ParseKeyStream(std::span<const std::string_view> rest) {
    std::vector<std::string_view> positional;
    bool optionsEnded = false;
    for (const std::string_view arg : rest) {
        if (optionsEnded || !LooksLikeOption(arg)) {
            positional.push_back(arg);
        } else if (const OptionSpec* option = FindOption(arg, kKeyStreamCommand)) {
            if (option->id == OptionId::kHelp) {
                return HelpFor("keystream");
            }
            optionsEnded = true;
        } else {
            throw UsageError("unknown option '" + ShowArg(arg) + "'");
        }
    }
    if (positional.size() < 2) {
        throw UsageError("missing argument: 'keystream' needs two key numbers");
    }
    if (positional.size() > 2) {
        throw UsageError("too many arguments");
    }
    Command c;
    c.kind = CommandKind::kKeyStream;
    c.keys = KeyNumbers{ParseKeyNumberArg(positional[0]), ParseKeyNumberArg(positional[1])};
    return c;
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
    const OptionSpec* topOption = FindOption(first, kTop);
    if ((topOption != nullptr && topOption->id == OptionId::kHelp) || first == "help") {
        if (rest.size() > 1) {
            throw UsageError("too many arguments");
        }
        // help has no page of its own: the general help is where it is described.
        if (rest.empty() || rest.front() == "--help" || rest.front() == "help") {
            return HelpFor({});
        }
        if (!HasOwnHelp(rest.front())) {
            throw UsageError("unknown command '" + ShowArg(rest.front()) + "'");
        }
        return HelpFor(rest.front());
    }
    if (topOption != nullptr && topOption->id == OptionId::kVersion) {
        if (!rest.empty()) {
            throw UsageError("too many arguments");
        }
        Command c;
        c.kind = CommandKind::kVersion;
        return c;
    }
    if (first == "encrypt") {
        return ParseCipherCommand(CommandKind::kEncrypt, "encrypt", rest);
    }
    if (first == "decrypt") {
        return ParseCipherCommand(CommandKind::kDecrypt, "decrypt", rest);
    }
    if (first == "keystream") {
        return ParseKeyStream(rest);
    }
    if (first == "encodings") {
        return ParseEncodings(rest);
    }
    if (LooksLikeOption(first)) {
        throw UsageError("unknown option '" + ShowArg(first) + "'");
    }
    throw UsageError("unknown command '" + ShowArg(first) + "'");
}

}  // namespace kalvex::cli
