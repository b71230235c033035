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
    OptionSpec{OptionId::kKeys,
               "--keys",
               "K1 K2",
               ValueKind::kKeyNumbers,
               kCipherCommands,
               {},
               0,
               HelpGroup::kNone,
               "use the key numbers K1 and K2",
               {}},
    OptionSpec{OptionId::kIn,
               "--in",
               "FILE",
               ValueKind::kFile,
               kCipherCommands,
               {},
               0,
               HelpGroup::kCipher,
               "read FILE instead of standard input",
               "read FILE instead of standard input"},
    OptionSpec{OptionId::kOut,
               "--out",
               "FILE",
               ValueKind::kFile,
               kCipherCommands,
               {},
               0,
               HelpGroup::kCipher,
               "write to FILE instead of standard output",
               "write to FILE instead of standard output; FILE is replaced only when\n"
               "the command succeeds, and is left as it was otherwise"},
    OptionSpec{OptionId::kEncoding, "--encoding", "NAME", ValueKind::kEncoding, kCipherCommands,
               "auto", kDecryptCommand, HelpGroup::kCipher, "the code page the plaintext is in",
               "the plaintext is in the code page NAME (GBK, Big5, Shift_JIS,\n"
               "Windows-1252, ...): encrypt turns its UTF-8 input into it, decrypt turns\n"
               "it back into UTF-8; without it, bytes stay bytes. decrypt also takes\n"
               "'auto': the code page the plaintext was most likely written in"},
    OptionSpec{OptionId::kVerbose,
               "--verbose",
               {},
               ValueKind::kNone,
               kDecryptCommand,
               {},
               0,
               HelpGroup::kCipher,
               "say on standard error which encoding it read",
               "decrypt: say on standard error which encoding it read"},
    OptionSpec{OptionId::kHelp,
               "--help",
               {},
               ValueKind::kNone,
               kTop | kEveryCommand,
               {},
               0,
               HelpGroup::kGeneral,
               "show help",
               "show help (after a command: that command's help)"},
    OptionSpec{OptionId::kVersion,
               "--version",
               {},
               ValueKind::kNone,
               kTop,
               {},
               0,
               HelpGroup::kGeneral,
               "show the version",
               "show the version"},
    OptionSpec{OptionId::kEndOfOptions,
               "--",
               {},
               ValueKind::kNone,
               kCipherCommands | kKeyStreamCommand,
               {},
               0,
               HelpGroup::kGeneral,
               "end of options",
               "end of options, so that a TEXT may start with \"-\" or be \"-\" itself"},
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
    CommandSpec{"encrypt", kEncryptCommand, "scramble a text and print the combined line",
                kEncryptForms,
                "kalvex-cli encrypt [--keys K1 K2] [--encoding NAME] [--in FILE] [--out FILE]\n"
                "                   [--] [TEXT]",
                ValueKind::kNone},
    CommandSpec{"decrypt", kDecryptCommand, "unscramble a combined line or a ciphertext",
                kDecryptForms,
                "kalvex-cli decrypt [--encoding NAME|auto] [--verbose] [--in FILE] [--out FILE]\n"
                "                   [--] [LINE]\n"
                "kalvex-cli decrypt --keys K1 K2 [--encoding NAME|auto] [--verbose] [--in FILE]\n"
                "                   [--out FILE] [--] [CIPHERTEXT]",
                ValueKind::kNone},
    CommandSpec{"keystream", kKeyStreamCommand, "print the key stream of two key numbers",
                kKeyStreamForms, "kalvex-cli keystream K1 K2", ValueKind::kKeyNumbers},
    CommandSpec{"encodings", kEncodingsCommand, "list the names --encoding takes", kEncodingsForms,
                "kalvex-cli encodings", ValueKind::kNone},
    CommandSpec{"help",
                kHelpCommand,
                "show the help of kalvex-cli or of one command",
                kHelpForms,
                {},
                ValueKind::kNone},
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
