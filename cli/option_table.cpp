// SPDX-License-Identifier: MIT
#include "cli/option_table.h"

#include <array>

namespace kalvex::cli {

namespace {

constexpr CommandMask kCipherCommands = kEncryptCommand | kDecryptCommand;
constexpr CommandMask kEveryCommand =
    kCipherCommands | kKeyStreamCommand | kEncodingsCommand | kHelpCommand;

// In the order the help lists them.
constexpr std::array kOptions{
    OptionSpec{.id = OptionId::kKeys,
               .name = "--keys",
               .valueName = "K1 K2",
               .value = ValueKind::kKeyNumbers,
               .commands = kCipherCommands,
               .summary = "use the key numbers K1 and K2"},
    OptionSpec{.id = OptionId::kIn,
               .name = "--in",
               .valueName = "FILE",
               .value = ValueKind::kFile,
               .commands = kCipherCommands,
               .group = HelpGroup::kCipher,
               .summary = "read FILE instead of standard input",
               .help = "read FILE instead of standard input"},
    OptionSpec{.id = OptionId::kOut,
               .name = "--out",
               .valueName = "FILE",
               .value = ValueKind::kFile,
               .commands = kCipherCommands,
               .group = HelpGroup::kCipher,
               .summary = "write to FILE instead of standard output",
               .help = "write to FILE instead of standard output; FILE is replaced only when\n"
                       "the command succeeds, and is left as it was otherwise"},
    OptionSpec{.id = OptionId::kEncoding,
               .name = "--encoding",
               .valueName = "NAME",
               .value = ValueKind::kEncoding,
               .commands = kCipherCommands,
               .extraValue = "auto",
               .extraValueCommands = kDecryptCommand,
               .extraValueSummary = "the code page the plaintext was most likely written in",
               .group = HelpGroup::kCipher,
               .summary = "the code page the plaintext is in",
               .help = "the plaintext is in the code page NAME (GBK, Big5, Shift_JIS,\n"
                       "Windows-1252, ...): encrypt turns its UTF-8 input into it, decrypt turns\n"
                       "it back into UTF-8; without it, bytes stay bytes. decrypt also takes\n"
                       "'auto': the code page the plaintext was most likely written in"},
    OptionSpec{.id = OptionId::kVerbose,
               .name = "--verbose",
               .commands = kDecryptCommand,
               .group = HelpGroup::kCipher,
               .summary = "say on standard error which encoding it read",
               .help = "decrypt: say on standard error which encoding it read"},
    OptionSpec{.id = OptionId::kHelp,
               .name = "--help",
               .commands = kTop | kEveryCommand,
               .group = HelpGroup::kGeneral,
               .summary = "show help",
               .help = "show help (after a command: that command's help)"},
    OptionSpec{.id = OptionId::kVersion,
               .name = "--version",
               .commands = kTop,
               .group = HelpGroup::kGeneral,
               .summary = "show the version",
               .help = "show the version"},
    OptionSpec{.id = OptionId::kEndOfOptions,
               .name = "--",
               .commands = kCipherCommands | kKeyStreamCommand,
               .group = HelpGroup::kGeneral,
               .summary = "end of options",
               .help = "end of options, so that a TEXT may start with \"-\" or be \"-\" itself"},
};

constexpr std::array kEncryptForms{
    CommandForm{"encrypt [TEXT]",
                "scramble TEXT (or all of standard input) under fresh\n"
                "keys and print the combined line \"K1 K2 CIPHERTEXT\""},
    CommandForm{"encrypt --keys K1 K2 [TEXT]", "the same under the key numbers K1 and K2"},
};
constexpr std::array kDecryptForms{
    CommandForm{"decrypt [LINE]", "unscramble a combined line (or standard input)"},
    CommandForm{"decrypt --keys K1 K2 [CIPHERTEXT]", "unscramble a ciphertext under K1 and K2"},
};
constexpr std::array kKeyStreamForms{
    CommandForm{"keystream K1 K2", "print the key stream of K1 and K2"}};
constexpr std::array kEncodingsForms{CommandForm{"encodings", "list the names --encoding takes"}};
constexpr std::array kHelpForms{
    CommandForm{"help [COMMAND]", "show this help, or the help of one command"}};

constexpr std::array kCommands{
    CommandSpec{.name = "encrypt",
                .mask = kEncryptCommand,
                .summary = "scramble a text and print the combined line",
                .forms = kEncryptForms,
                .usage =
                    "kalvex-cli encrypt [--keys K1 K2] [--encoding NAME] [--in FILE] [--out FILE]\n"
                    "                   [--] [TEXT]"},
    CommandSpec{
        .name = "decrypt",
        .mask = kDecryptCommand,
        .summary = "unscramble a combined line or a ciphertext",
        .forms = kDecryptForms,
        .usage = "kalvex-cli decrypt [--encoding NAME|auto] [--verbose] [--in FILE] [--out FILE]\n"
                 "                   [--] [LINE]\n"
                 "kalvex-cli decrypt --keys K1 K2 [--encoding NAME|auto] [--verbose] [--in FILE]\n"
                 "                   [--out FILE] [--] [CIPHERTEXT]"},
    CommandSpec{.name = "keystream",
                .mask = kKeyStreamCommand,
                .summary = "print the key stream of two key numbers",
                .forms = kKeyStreamForms,
                .usage = "kalvex-cli keystream K1 K2",
                .operands = ValueKind::kKeyNumbers},
    CommandSpec{.name = "encodings",
                .mask = kEncodingsCommand,
                .summary = "list the names --encoding takes",
                .forms = kEncodingsForms,
                .usage = "kalvex-cli encodings"},
    CommandSpec{.name = "help",
                .mask = kHelpCommand,
                .summary = "show the help of kalvex-cli or of one command",
                .forms = kHelpForms},
};

}  // namespace

std::span<const OptionSpec> Options() { return kOptions; }

std::span<const CommandSpec> Commands() { return kCommands; }

const CommandSpec* FindCommand(std::string_view name) {
    for (const CommandSpec& command : kCommands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

const OptionSpec* FindOption(std::string_view arg, CommandMask commands) {
    for (const OptionSpec& option : kOptions) {
        if ((option.commands & commands) == 0) {
            continue;
        }
        // Only an option with one value can take it after "=".
        const bool oneValue =
            option.value == ValueKind::kFile || option.value == ValueKind::kEncoding;
        if (arg == option.name ||
            (oneValue && arg.starts_with(option.name) && arg.size() > option.name.size() &&
             arg[option.name.size()] == '=')) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace kalvex::cli
