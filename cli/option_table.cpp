// SPDX-License-Identifier: MIT
#include "cli/option_table.h"

#include <array>
#include <string>

#include "codepage/encoding.h"

namespace kalvex::cli {

namespace {

// Describes the command line as two constant tables, one of options and one of commands, and
// answers lookups in them. An option row carries the mask of commands that accept it and an Apply
// function that writes its values into the ParseState. FindOption picks a row by argument and
// mask, and ValueCount tells how many values its Apply function may index. Some Apply functions
// read state.command.id or state.atTop, so these must be set before an option is applied. The rows
// also hold the texts for the help, the synopses and the man page.
constexpr CommandMask kCipherCommands = MaskOf(CommandId::kEncrypt) | MaskOf(CommandId::kDecrypt);
// Leaves out kTop, the state before a command, which the --help row adds for itself, and kVersion,
// which has no row in kCommands.
constexpr CommandMask kEveryCommand = kCipherCommands | MaskOf(CommandId::kKeyStream) |
                                      MaskOf(CommandId::kEncodings) | MaskOf(CommandId::kHelp);

// Turns a failed lookup into a UsageError, so that ApplyEncoding can store the result without
// testing it.
codepage::Encoding EncodingNamed(std::string_view name) {
    const std::optional<codepage::Encoding> encoding = codepage::FindEncoding(name);
    if (!encoding) {
        throw UsageError("unknown encoding '" + ShowArg(name) +
                         "' ('kalvex-cli encodings' lists the names)");
    }
    return *encoding;
}

// What each option does, in the order of the table.

void ApplyKeys(const OptionSpec&, std::span<const std::string_view> values, ParseState& state) {
    // Relies on two values being passed, the count ValueCount gives for kKeyNumbers. A braced list
    // is evaluated left to right, so K1 is parsed before K2 and is the first to be reported if
    // both are bad.
    state.command.keys = KeyNumbers{ParseKeyNumberArg(values[0]), ParseKeyNumberArg(values[1])};
}

void ApplyIn(const OptionSpec&, std::span<const std::string_view> values, ParseState& state) {
    // Records the name and opens nothing. "-" is stored like any other name, so its meaning of
    // standard input has to be applied where the path is used.
    state.command.inPath = values[0];
}

void ApplyOut(const OptionSpec&, std::span<const std::string_view> values, ParseState& state) {
    // Just the name is kept here; parsing a command line never touches the output file, even if a
    // later argument turns out to be wrong.
    state.command.outPath = values[0];
}

// Sorts the value three ways: an ordinary name is looked up, the row's extra value turns on
// detection where the command allows it, and elsewhere that value is a usage error. So "--encoding
// auto" works for decrypt and throws for encrypt.
void ApplyEncoding(const OptionSpec& option, std::span<const std::string_view> values,
                   ParseState& state) {
    // The comparison is exact: "auto" is the special value, while "AUTO" goes to EncodingNamed as
    // an ordinary name.
    if (values[0] != option.extraValue) {
        state.command.encoding = EncodingNamed(values[0]);
    } else if ((option.extraValueCommands & MaskOf(state.command.id)) != 0) {
        // command.encoding stays as it was, since no code page is known yet; detectEncoding
        // carries the request instead.
        state.command.detectEncoding = true;
    } else {
        // The message can name --encoding and encrypt outright: no other row uses this function,
        // and encrypt is the one accepted command outside extraValueCommands.
        throw UsageError(
            "'--encoding auto' is for decrypt: encrypt needs the code page to write in");
    }
}

void ApplyVerbose(const OptionSpec&, std::span<const std::string_view>, ParseState& state) {
    state.command.verbose = true;
}

// After a command, its own help; before any, the general one.
void ApplyHelp(const OptionSpec&, std::span<const std::string_view>, ParseState& state) {
    // Starts from a fresh Command so that nothing gathered earlier survives: "decrypt --in a.txt
    // --help" ends as help on decrypt, with no input path left in it.
    Command help;
    help.id = CommandId::kHelp;
    // The topic must be taken from state.command.id before the assignment below overwrites it. At
    // the top there is no command to name, so helpTopic keeps its default.
    if (!state.atTop) {
        help.helpTopic = state.command.id;
    }
    state.command = help;
    // Marks the parse as finished, because help stands whatever the remaining arguments are.
    state.done = true;
}

// Changing the id is enough, without the fresh Command that ApplyHelp builds: the row is limited
// to kTop, where no option that stores keys, paths or an encoding is accepted.
void ApplyVersion(const OptionSpec&, std::span<const std::string_view>, ParseState& state) {
    state.command.id = CommandId::kVersion;
    state.done = true;
}

// Unlike help and version this does not set done: the arguments after "--" still have to be read,
// but as operands, so a text such as "-x" can be given.
void ApplyEndOfOptions(const OptionSpec&, std::span<const std::string_view>, ParseState& state) {
    state.optionsEnded = true;
}

// In the order the help, the synopses and the man page list them.
constexpr std::array kOptions{
    OptionSpec{.name = "--keys",
               .valueName = "K1 K2",
               .value = ValueKind::kKeyNumbers,
               .commands = kCipherCommands,
               .apply = ApplyKeys,
               .once = true,
               .inSynopsis = true,
               .summary = "use the key numbers K1 and K2",
               .manPage = R"roff(Use the key numbers K1 and K2: signed 64-bit decimal integers.
Negative numbers need no
.BR \-\- .)roff"},
    OptionSpec{.name = "--in",
               .valueName = "FILE",
               .value = ValueKind::kFile,
               .commands = kCipherCommands,
               .apply = ApplyIn,
               .once = true,
               .inSynopsis = true,
               .group = HelpGroup::kCipher,
               .summary = "read FILE instead of standard input",
               .help = "read FILE instead of standard input",
               .manPage = R"roff(Read FILE instead of standard input.
.B \-\-in \-
is standard input.)roff"},
    OptionSpec{.name = "--out",
               .valueName = "FILE",
               .value = ValueKind::kFile,
               .commands = kCipherCommands,
               .apply = ApplyOut,
               .once = true,
               .inSynopsis = true,
               .group = HelpGroup::kCipher,
               .summary = "write to FILE instead of standard output",
               .help = "write to FILE instead of standard output; FILE is replaced only when\n"
                       "the command succeeds, and is left as it was otherwise",
               .manPage = R"roff(Write to FILE instead of standard output.
The output is written to a temporary file in the same directory and renamed to FILE only when
the command succeeds: on any failure, an existing FILE is left exactly as it was.
FILE may be the same file as the one given to
.BR \-\-in .)roff"},
    OptionSpec{.name = "--encoding",
               .valueName = "NAME",
               .value = ValueKind::kEncoding,
               .commands = kCipherCommands,
               .apply = ApplyEncoding,
               .once = true,
               .inSynopsis = true,
               .extraValue = "auto",
               .extraValueCommands = MaskOf(CommandId::kDecrypt),
               .extraValueSummary = "the code page the plaintext was most likely written in",
               .group = HelpGroup::kCipher,
               .summary = "the code page the plaintext is in",
               .help = "the plaintext is in the code page NAME (GBK, Big5, Shift_JIS,\n"
                       "Windows-1252, ...): encrypt turns its UTF-8 input into it, decrypt turns\n"
                       "it back into UTF-8; without it, bytes stay bytes. decrypt also takes\n"
                       "'auto': the code page the plaintext was most likely written in",
               .manPage = R"roff(The plaintext is text in the code page NAME rather than raw bytes:
.B encrypt
reads its input as UTF-8 text and scrambles NAME's bytes for it, and
.B decrypt
turns the plaintext from NAME into UTF-8.
NAME is read without regard to case as a code page number
.RB ( 936 ),
.BI cp NNN\fR,
.BI windows\- NNN
or a usual name
.RB ( GBK ", " GB18030 ", " Big5 ", " Shift_JIS ", " EUC\-KR ", " UTF\-8 );
every code page is read and written as Windows does (0x80 is the euro sign in 936 and 1252).
A character NAME cannot hold, or plaintext bytes not valid in NAME, stop the command with
status 2 and a line that names them and where they are; nothing is written.
So does a character NAME would write but not read back as itself: Shift_JIS writes \(Ye with
the byte of the backslash, and every code page but GB18030 drops the tag characters of flag
sequences.
A letter written as base letter and accent (Vietnamese in 1258) reads back as the same text and
is kept.
Without the option the bytes are taken and given as they are.
.IP
.B decrypt \-\-encoding auto
reads the plaintext in the code page it was most likely written in, as the window does: among
the encodings that read all of its bytes, the one whose reading looks most like typed text, with
uchardet's vote on longer texts and the code page of the reader's language (from
.BR LC_ALL ,
.B LC_CTYPE
or
.BR LANG )
first when the evidence is close, GBK when it is even.
Valid UTF-8 stays UTF-8 unless the reader's own code page reads it clearly better.
The plaintext is held whole (past 16 MiB in a temporary file) until it has been read.)roff"},
    OptionSpec{.name = "--verbose",
               .commands = MaskOf(CommandId::kDecrypt),
               .apply = ApplyVerbose,
               .inSynopsis = true,
               .group = HelpGroup::kCipher,
               .summary = "say on standard error which encoding it read",
               .help = "decrypt: say on standard error which encoding it read",
               .manPage = R"roff(With
.BR decrypt :
say on standard error which encoding the plaintext was read in
.RB ( "kalvex-cli: read as GBK" ).)roff"},
    OptionSpec{.name = "--help",
               .commands = kTop | kEveryCommand,
               .apply = ApplyHelp,
               .group = HelpGroup::kGeneral,
               .summary = "show help",
               .help = "show help (after a command: that command's help)",
               .manPage = R"roff(Show help; after a command, that command's help.)roff"},
    OptionSpec{.name = "--version",
               .commands = kTop,
               .apply = ApplyVersion,
               .group = HelpGroup::kGeneral,
               .summary = "show the version",
               .help = "show the version",
               .manPage = R"roff(Show the version.)roff"},
    OptionSpec{
        .name = "--",
        .commands = kCipherCommands | MaskOf(CommandId::kKeyStream),
        .apply = ApplyEndOfOptions,
        .inSynopsis = true,
        .group = HelpGroup::kGeneral,
        .summary = "end of options",
        .help = "end of options, so that a TEXT may start with \"-\" or be \"-\" itself",
        .manPage =
            R"roff(End of options: what follows is TEXT, LINE or CIPHERTEXT even if it starts with
.B \-
or is
.B \-
itself.)roff"},
};

// A form pairs a usage written out in full with its description. The line breaks inside a
// description are part of the text, so rewording one means breaking its lines again by hand.
constexpr std::array kEncryptForms{
    CommandForm{"encrypt [TEXT]",
                "scramble TEXT (or all of standard input) under fresh\n"
                "keys and print the combined line \"K1 K2 CIPHERTEXT\""},
    CommandForm{"encrypt --keys K1 K2 [TEXT]", "the same under the key numbers K1 and K2"},
};
// Two forms because --keys changes what the operand is: without it a whole line that brings its
// own key numbers, with it a bare ciphertext.
constexpr std::array kDecryptForms{
    CommandForm{"decrypt [LINE]", "unscramble a combined line (or standard input)"},
    CommandForm{"decrypt --keys K1 K2 [CIPHERTEXT]", "unscramble a ciphertext under K1 and K2"},
};
constexpr std::array kKeyStreamForms{
    CommandForm{"keystream K1 K2", "print the key stream of K1 and K2"}};
constexpr std::array kEncodingsForms{CommandForm{"encodings", "list the names --encoding takes"}};
constexpr std::array kHelpForms{
    CommandForm{"help [COMMAND]", "show this help, or the help of one command"}};

// One synopsis is enough for encrypt, as its operand is TEXT with or without --keys. Optional
// options are not spelled out here; rows of kOptions marked inSynopsis stand for them.
constexpr std::array kEncryptSynopses{Synopsis{.operands = "[TEXT]"}};
// The second synopsis names --keys as required, since CIPHERTEXT is the operand just when the keys
// are given separately. This must stay in step with kDecryptForms.
constexpr std::array kDecryptSynopses{Synopsis{.operands = "[LINE]"},
                                      Synopsis{.required = "--keys", .operands = "[CIPHERTEXT]"}};
constexpr std::array kKeyStreamSynopses{Synopsis{.operands = "K1 K2"}};
// An empty Synopsis still counts as one entry: the command is used by its name alone, with no
// operand.
constexpr std::array kEncodingsSynopses{Synopsis{}};
constexpr std::array kHelpSynopses{Synopsis{.operands = "[COMMAND]"}};

// Help must stay the last row, because CommandWith returns back() for an id it does not find.
// Encrypt and decrypt set textOperand, whereas keystream declares its operands as kKeyNumbers, the
// same kind of value --keys takes. An id may lack a row, as kVersion does: it is reached through
// an option and not by a command name.
constexpr std::array kCommands{
    CommandSpec{
        .id = CommandId::kEncrypt,
        .name = "encrypt",
        .summary = "scramble a text and print the combined line",
        .forms = kEncryptForms,
        .synopses = kEncryptSynopses,
        .help =
            "Scrambles TEXT, or all of standard input (or FILE) as raw bytes when TEXT is absent "
            "or\n"
            "\"-\" (a trailing newline and zero bytes included), and prints the combined line\n"
            "\"K1 K2 CIPHERTEXT\" and a newline. Without --keys, key one is the current time in\n"
            "seconds and key two a fresh random number from 0 to 32767. TEXT is scrambled as text "
            "even\n"
            "when a file has that name (a note on standard error then says so): use --in for the\n"
            "file. With --out, the line goes to FILE, replaced only if the command succeeds. With\n"
            "--encoding, the input is read as UTF-8 text and scrambled in that code page's bytes; "
            "a\n"
            "character it cannot hold, or would read back as another (Shift_JIS writes the yen "
            "sign\n"
            "as the backslash), stops the command (status 2) before anything is written.\n"
            "\n"
            "Examples:\n"
            "  $ kalvex-cli encrypt --keys 1700000000 12345 hello\n"
            "  1700000000 12345 GQghAx4=\n"
            "  $ kalvex-cli encrypt --in notes.txt --out notes.kvx\n",
        .textOperand = true},
    CommandSpec{
        .id = CommandId::kDecrypt,
        .name = "decrypt",
        .summary = "unscramble a combined line or a ciphertext",
        .forms = kDecryptForms,
        .synopses = kDecryptSynopses,
        .help =
            "Unscrambles a combined line \"K1 K2 CIPHERTEXT\" (LINE, or standard input or FILE "
            "when\n"
            "LINE is absent or \"-\"), or with --keys a ciphertext alone (spaces and line breaks "
            "in it\n"
            "are skipped), and writes the plaintext bytes exactly as they are: no newline is "
            "added. A\n"
            "ciphertext with bytes outside Base64 is decoded all the same, with a warning. With "
            "--out,\n"
            "the plaintext goes to FILE, replaced only if the command succeeds. No plaintext is "
            "final\n"
            "before the ciphertext ends: a file on standard output is cut back to where it began "
            "at a\n"
            "byte outside Base64; for a pipe, a file is read twice, and past 16 MiB the plaintext "
            "from\n"
            "a pipe waits in an unnamed temporary file in $TMPDIR (or /tmp). With --encoding, the\n"
            "plaintext is read in that code page and written as UTF-8; bytes that are not valid in "
            "it\n"
            "stop the command (status 2) before anything is written. --encoding auto reads it in "
            "the\n"
            "code page it was most likely written in, weighing the reader's locale (LC_ALL, "
            "LC_CTYPE,\n"
            "LANG) as the window does; --verbose says which on standard error.\n"
            "\n"
            "Examples:\n"
            "  $ kalvex-cli decrypt '1700000000 12345 GQghAx4='\n"
            "  hello\n"
            "  $ kalvex-cli decrypt --in notes.kvx --out notes.txt\n",
        .textOperand = true},
    CommandSpec{.id = CommandId::kKeyStream,
                .name = "keystream",
                .summary = "print the key stream of two key numbers",
                .forms = kKeyStreamForms,
                .synopses = kKeyStreamSynopses,
                .help = "Prints the key stream made from the key numbers K1 and K2 (0 to 11 "
                        "characters; empty when\n"
                        "either number is 0) and a newline.\n",
                .operands = ValueKind::kKeyNumbers},
    CommandSpec{.id = CommandId::kEncodings,
                .name = "encodings",
                .summary = "list the names --encoding takes",
                .forms = kEncodingsForms,
                .synopses = kEncodingsSynopses,
                .help = "Lists the encodings --encoding takes: each one's name, then the other "
                        "names it may be\n"
                        "given by (case does not matter). Every code page is read and written as "
                        "Windows does.\n"},
    CommandSpec{.id = CommandId::kHelp,
                .name = "help",
                .summary = "show the help of kalvex-cli or of one command",
                .forms = kHelpForms,
                .synopses = kHelpSynopses},
};

}  // namespace

// The span looks into a constant array with static storage, so it and pointers to its rows stay
// valid for the whole run.
std::span<const OptionSpec> Options() { return kOptions; }

std::span<const CommandSpec> Commands() { return kCommands; }

// Matches the whole name and its case: neither "enc" nor "Encrypt" finds encrypt. The pointer
// refers to the static table, so the caller does not own it and may keep it.
const CommandSpec* FindCommand(std::string_view name) {
    for (const CommandSpec& command : kCommands) {
        if (command.name == name) {
            return &command;
        }
    }
    // Null is an ordinary answer, for instance for "version", which exists as an option and not as
    // a command. Callers have to test for it.
    return nullptr;
}

// Gives a reference in every case, unlike FindCommand: kVersion, for example, has no row and
// yields the row of help.
const CommandSpec& CommandWith(CommandId id) {
    for (const CommandSpec& command : kCommands) {
        if (command.id == id) {
            return command;
        }
    }
    return kCommands.back();  // help: the one command every id falls back on
}

// The number here is a contract with the Apply functions, which index their values without
// checking the size. A kind whose count is lowered would have them read past the span; FindOption
// also uses a count of one to allow the "=" form.
std::size_t ValueCount(ValueKind value) {
    switch (value) {
        case ValueKind::kNone:
            return 0;
        case ValueKind::kKeyNumbers:
            return 2;
        case ValueKind::kFile:
        case ValueKind::kEncoding:
            return 1;
    }
    // Reached by a value that the switch does not list. With no default case, a compiler can warn
    // when a new kind is left out above.
    return 0;
}

// The phrases carry their own article or number so that they fit into a sentence as they are. An
// option without a value yields an empty view.
std::string_view ValueDescription(ValueKind value) {
    switch (value) {
        case ValueKind::kKeyNumbers:
            return "two key numbers";
        case ValueKind::kFile:
            return "a file name";
        case ValueKind::kEncoding:
            return "an encoding name";
        case ValueKind::kNone:
            break;
    }
    return {};
}

// Finds the row for an argument among those that share at least one bit with `commands`.
// "--in=a.txt" finds --in, since the character after the name is "="; "--input" does not, as that
// character is "p". The result does not tell which spelling matched, so the caller has to split
// off a value after "=" itself.
const OptionSpec* FindOption(std::string_view arg, CommandMask commands) {
    for (const OptionSpec& option : kOptions) {
        // Filtering by command comes first, so --verbose is not found for encrypt even though the
        // table has it.
        if ((option.commands & commands) == 0) {
            continue;
        }
        // Only an option with one value can take it after "=".
        const bool oneValue = ValueCount(option.value) == 1;
        // "--keys=1" finds nothing, because its two values cannot follow one "=", and neither does
        // "--verbose=1", which takes none. "--out=" does match, with an empty value.
        if (arg == option.name ||
            (oneValue && arg.starts_with(option.name) && arg.size() > option.name.size() &&
             arg[option.name.size()] == '=')) {
            return &option;
        }
    }
    // Null covers both an unknown name and an option that the given commands do not accept;
    // telling them apart takes a second call with a wider mask.
    return nullptr;
}

}  // namespace kalvex::cli
