// SPDX-License-Identifier: MIT
// Every command and option of kalvex-cli, written once with what it does: the parser applies
// each option through its entry, and the help, the synopses, the man page's options and the
// shell completions are all written from this table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "cli/args.h"

namespace kalvex::cli {

// What follows an option on the command line, so the parser knows how many values to take and
// completions know what to offer.
enum class ValueKind { kNone, kKeyNumbers, kFile, kEncoding };

// Where an option is listed in the general help: with the command forms (kNone), under the
// options of encrypt and decrypt, or under the options of every command.
enum class HelpGroup { kNone, kCipher, kGeneral };

// A set of places an option may stand: before any command (kTop) or after one of the commands.
using CommandMask = std::uint8_t;
inline constexpr CommandMask kTop = 1;
constexpr CommandMask MaskOf(CommandId id) {
    return static_cast<CommandMask>(2u << static_cast<unsigned>(id));
}

// One command's arguments as the parser reads them; an option's entry changes it.
struct ParseState {
    Command command;
    bool atTop = false;         // before any command
    bool optionsEnded = false;  // "--" came: the rest are operands
    bool done = false;          // the command is final; the rest is not read
};

struct OptionSpec;
// Applies an option given with `values` (as many as its ValueKind takes). Throws UsageError.
using ApplyOption = void (*)(const OptionSpec& option, std::span<const std::string_view> values,
                             ParseState& state);

struct OptionSpec {
    std::string_view name;       // "--in"
    std::string_view valueName;  // "FILE"; empty for a flag
    ValueKind value = ValueKind::kNone;
    CommandMask commands = 0;
    ApplyOption apply = nullptr;
    bool once = false;        // given twice is an error
    bool inSynopsis = false;  // listed in the synopses of the commands that take it
    // One more value the option takes after these commands only ("auto" after decrypt), and
    // what it means.
    std::string_view extraValue;
    CommandMask extraValueCommands = 0;
    std::string_view extraValueSummary;
    HelpGroup group = HelpGroup::kNone;
    std::string_view summary;  // one line, for completions
    // The text in the general help; a line break starts a line under the first.
    std::string_view help;
    // The man page's paragraphs for it, in roff; its tag line is written from the name.
    std::string_view manPage;
};

// One way to call a command, as the general help lists it.
struct CommandForm {
    std::string_view usage;  // "decrypt --keys K1 K2 [CIPHERTEXT]"
    std::string_view help;   // a line break starts a line under the first
};

// One line of a command's synopsis: an option it requires, if any, and its operands. The
// options it may take are added from the option table.
struct Synopsis {
    std::string_view required;  // "--keys"
    std::string_view operands;  // "[CIPHERTEXT]"
};

struct CommandSpec {
    CommandId id = CommandId::kHelp;
    std::string_view name;
    std::string_view summary;  // one line, for completions
    std::span<const CommandForm> forms;
    std::span<const Synopsis> synopses;
    // The command's own help, after its synopsis. Empty for help, which has none.
    std::string_view help;
    ValueKind operands = ValueKind::kNone;  // what its non-option arguments are, for completions
    // Its one operand is the text to work on (TEXT, LINE or CIPHERTEXT), "-" standard input.
    bool textOperand = false;

    CommandMask Mask() const { return MaskOf(id); }
};

std::span<const OptionSpec> Options();
std::span<const CommandSpec> Commands();

const CommandSpec* FindCommand(std::string_view name);
const CommandSpec& CommandWith(CommandId id);

// The option `arg` names, alone or as "--name=VALUE" for an option with a value, if `commands`
// takes it.
const OptionSpec* FindOption(std::string_view arg, CommandMask commands);

// How many values an option of kind `value` takes, and how a missing one is named.
std::size_t ValueCount(ValueKind value);
std::string_view ValueDescription(ValueKind value);

}  // namespace kalvex::cli
