// SPDX-License-Identifier: MIT
// Every command and option of kalvex-cli, written once: the parser, the help, the shell
// completions and the check of the man page and README all read this table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kalvex::cli {

enum class OptionId { kKeys, kIn, kOut, kEncoding, kVerbose, kEndOfOptions, kHelp, kVersion };

// What follows an option on the command line, so completions know what to offer.
enum class ValueKind { kNone, kKeyNumbers, kFile, kEncoding };

// Where an option is listed in the general help: with the command forms (kNone), under the
// options of encrypt and decrypt, or under the options of every command.
enum class HelpGroup { kNone, kCipher, kGeneral };

// A set of places an option may stand: before any command (kTop) or after one of the commands.
using CommandMask = std::uint8_t;
inline constexpr CommandMask kTop = 1;
inline constexpr CommandMask kEncryptCommand = 2;
inline constexpr CommandMask kDecryptCommand = 4;
inline constexpr CommandMask kKeyStreamCommand = 8;
inline constexpr CommandMask kEncodingsCommand = 16;
inline constexpr CommandMask kHelpCommand = 32;

struct OptionSpec {
    OptionId id = OptionId::kHelp;
    std::string_view name;       // "--in"
    std::string_view valueName;  // "FILE"; empty for a flag
    ValueKind value = ValueKind::kNone;
    CommandMask commands = 0;
    // One more value the option takes after these commands only ("auto" after decrypt), and
    // what it means.
    std::string_view extraValue;
    CommandMask extraValueCommands = 0;
    std::string_view extraValueSummary;
    HelpGroup group = HelpGroup::kNone;
    std::string_view summary;  // one line, for completions
    // The text in the general help; a line break starts a line under the first.
    std::string_view help;
};

// One way to call a command, as the general help lists it.
struct CommandForm {
    std::string_view usage;  // "decrypt --keys K1 K2 [CIPHERTEXT]"
    std::string_view help;   // a line break starts a line under the first
};

struct CommandSpec {
    std::string_view name;
    CommandMask mask = 0;
    std::string_view summary;  // one line, for completions
    std::span<const CommandForm> forms;
    // The synopsis in the command's own help, after "Usage: "; a line break starts a line
    // under the first. Empty for help, which has no help of its own.
    std::string_view usage;
    ValueKind operands = ValueKind::kNone;  // what its non-option arguments are, for completions
};

std::span<const OptionSpec> Options();
std::span<const CommandSpec> Commands();

const CommandSpec* FindCommand(std::string_view name);

// The option `arg` names, alone or as "--name=VALUE" for an option with a value, if `commands`
// takes it.
const OptionSpec* FindOption(std::string_view arg, CommandMask commands);

}  // namespace kalvex::cli
