// SPDX-License-Identifier: MIT
#include "help.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "cli/errors.h"
#include "cli/option_table.h"
#include "codepage/encoding.h"
#include "kalvex_version.h"
#include "synopsis.h"

namespace kalvex::cli {

namespace {

// Builds the help, version and encoding texts as strings, largely from the command and option
// tables, so a new table entry shows up without an edit here. Small formatters do the layout and
// end their result with a newline, and the functions above them only join such pieces in order.
// HelpText makes its texts on the first call and returns views into them, while the encoding and
// version texts are made anew on each call.
constexpr std::string_view kGeneralIntro =
    "Usage: kalvex-cli COMMAND [OPTIONS] [TEXT]\n"
    "Scrambles and unscrambles texts with two key numbers. This is not encryption: the keys\n"
    "travel with the ciphertext, so anyone with this program can read it.\n";

constexpr std::string_view kGeneralNotes =
    "TEXT is always taken as text, even when it is a file's name: to scramble a file, give\n"
    "--in FILE (or < FILE). A TEXT or LINE of \"-\" means standard input.\n"
    "Key numbers are signed 64-bit decimal integers; negative ones need no \"--\".\n";

// `text` with `first` before its first line and `rest` before every later one.
std::string Indented(std::string_view first, std::string_view rest, std::string_view text) {
    // `rest` follows every newline, a final one included, so `text` should come without one: "a\n"
    // would give "a" and then a line holding only `rest`.
    std::string out(first);
    for (const char c : text) {
        out += c;
        if (c == '\n') {
            out += rest;
        }
    }
    return out + "\n";
}

// One entry of a two-column list: the label, padded to `column`, then its help.
std::string Entry(std::string_view label, std::string_view help, std::size_t column) {
    std::string first = "  " + std::string(label);
    // With column 19, a 9-character label takes 11 with its indent and is padded to 19. A
    // 20-character label takes 22 and is padded to 24, so its help starts there while the help's
    // later lines still start at 19.
    first.resize(std::max(column, first.size() + 2), ' ');  // a long label is never cut
    return Indented(first, std::string(column, ' '), help);
}

std::string OptionLabel(const OptionSpec& option) {
    return option.valueName.empty()
               ? std::string(option.name)
               : std::string(option.name) + " " + std::string(option.valueName);
}

std::string OptionGroup(HelpGroup group, std::size_t column) {
    std::string text;
    // Entries keep the order of the table, so moving one there moves it in the help too.
    for (const OptionSpec& option : Options()) {
        if (option.group == group) {
            text += Entry(OptionLabel(option), option.help, column);
        }
    }
    return text;
}

// `text` broken into lines of at most `width` characters at its spaces.
std::string Wrapped(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t lineStart = 0;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // The 1 is the space before the word. With width 10, "aaaa" and "bbbbb" share a line (4 +
        // 1 + 5), but a six-letter second word breaks it. A word longer than the width gets a line
        // of its own, uncut, since an empty line never triggers a break.
        if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > width) {
            out += '\n';
            lineStart = out.size();
        } else if (out.size() > lineStart) {
            out += ' ';
        }
        out += word;
        // The last word has no space after it: npos + 1 wraps to 0, which would remove nothing and
        // loop forever, so the whole rest is removed instead.
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    }
    return out + "\n";
}

std::string ExitStatusNote() {
    std::string text = "Exit status:";
    for (const ExitStatusMeaning& exit : kExitStatusMeanings) {
        // The first entry is recognised by its status, so statuses must differ for the commas to
        // come out right: "Exit status: 0 on success, 1 when ...".
        text += (exit.status == kExitStatusMeanings.front().status ? " " : ", ") +
                std::to_string(exit.status) + " " + std::string(exit.meaning);
    }
    return Wrapped(text + ".", 90);
}

std::string GeneralHelp() {
    std::string text(kGeneralIntro);
    text += "\nCommands:\n";
    for (const CommandSpec& command : Commands()) {
        for (const CommandForm& form : command.forms) {
            // Column widths count from the start of the line, so they include the two-space indent
            // that Entry adds.
            text += Entry(form.usage, form.help, 37);
        }
    }
    text += "\nOptions of encrypt and decrypt:\n" + OptionGroup(HelpGroup::kCipher, 19);
    text += "Options:\n" + OptionGroup(HelpGroup::kGeneral, 14);
    return text + "\n" + std::string(kGeneralNotes) + ExitStatusNote();
}

// "Usage: " and the seven spaces are equally wide, which lines up the later synopsis lines under
// the first. The synopsis must not be empty, because pop_back on an empty string is undefined.
std::string CommandHelp(const CommandSpec& command) {
    std::string synopsis = SynopsisText(command);
    synopsis.pop_back();  // Indented ends the last line
    return Indented("Usage: ", "       ", synopsis) + std::string(command.help);
}

}  // namespace

// A topic that has no help of its own, or is not in the command table, gets the general help.
std::string_view HelpText(std::optional<CommandId> topic) {
    // Made once: the texts live as long as the program.
    static const std::vector<std::string> commands = [] {
        std::vector<std::string> texts;
        for (const CommandSpec& command : Commands()) {
            // A command without help still gets an empty string, so that index i means the same
            // command here and in Commands().
            texts.push_back(command.help.empty() ? std::string() : CommandHelp(command));
        }
        return texts;
    }();
    static const std::string general = GeneralHelp();
    // An absent topic ends the loop before its first pass, so *topic is not read when there is no
    // value.
    for (std::size_t i = 0; topic && i < Commands().size(); ++i) {
        if (Commands()[i].id == *topic && !commands[i].empty()) {
            return commands[i];
        }
    }
    return general;
}

std::string EncodingsText() {
    std::string text;
    for (const codepage::Encoding& encoding : codepage::KnownEncodings()) {
        std::string line(encoding.name);
        // The name is padded to 14 columns, and a longer one still gets one space: 5 characters
        // become 14, and 14 become 15. The comma test below relies on that space.
        line.resize(std::max<std::size_t>(line.size() + 1, 14), ' ');
        const std::vector<std::string> names = codepage::AcceptedNames(encoding);
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The first is the name itself; a name that differs from an earlier one only in
            // case is not listed again.
            bool shown = false;
            for (std::size_t j = 0; j < i && !shown; ++j) {
                shown = names[j].size() == names[i].size() &&
                        std::equal(names[j].begin(), names[j].end(), names[i].begin(),
                                   [](unsigned char a, unsigned char b) {
                                       // tolower is defined only for unsigned char values and EOF,
                                       // hence the parameter types: a plain char may be negative.
                                       return std::tolower(a) == std::tolower(b);
                                   });
            }
            // The first name is not listed but is still compared with, so an alias that differs
            // from it only in case is left out too.
            if (i > 0 && !shown) {
                // A line still ending in its padding has no alias yet, so the first one goes in
                // without a comma.
                line += (line.back() == ' ' ? "" : ", ") + names[i];
            }
        }
        text += line + "\n";
    }
    return text;
}

std::string VersionText() { return std::string("kalvex-cli ") + KALVEX_VERSION + "\n"; }

}  // namespace kalvex::cli
