// SPDX-License-Identifier: MIT
#include "synopsis.h"

#include <initializer_list>
#include <string_view>
#include <vector>

namespace kalvex::cli {

namespace {

// A synopsis line in the help is wrapped to fit after "Usage: " in 80 columns.
constexpr std::size_t kSynopsisWidth = 73;

// One word of a synopsis: an option with its value, or the operands.
struct Item {
    std::string_view option;  // "--in"; empty for operands
    std::string value;        // "FILE", "NAME|auto", "[TEXT]"
    bool optional = false;
};

// The pieces one after another. (GCC 12 sees overlapping copies, wrongly, in some chains of
// string + string, and warns.)
std::string Cat(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (const std::string_view piece : pieces) {
        out += piece;
    }
    return out;
}

const OptionSpec* OptionNamed(std::string_view name) {
    for (const OptionSpec& option : Options()) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

std::string ValueFor(const OptionSpec& option, const CommandSpec& command) {
    std::string value(option.valueName);
    if ((option.extraValueCommands & command.Mask()) != 0) {
        value += '|';
        value += option.extraValue;
    }
    return value;
}

// Whether another synopsis of `command` is the one with `option` (decrypt's with --keys).
bool RequiredElsewhere(const CommandSpec& command, const OptionSpec& option) {
    for (const Synopsis& synopsis : command.synopses) {
        if (synopsis.required == option.name) {
            return true;
        }
    }
    return false;
}

// The words after "kalvex-cli NAME": the required option, the options the command takes in the
// table's order, then the operands.
std::vector<Item> Items(const CommandSpec& command, const Synopsis& synopsis) {
    std::vector<Item> items;
    if (const OptionSpec* required = OptionNamed(synopsis.required)) {
        items.push_back({required->name, ValueFor(*required, command), false});
    }
    for (const OptionSpec& option : Options()) {
        if (option.inSynopsis && (option.commands & command.Mask()) != 0 &&
            !RequiredElsewhere(command, option)) {
            items.push_back({option.name, ValueFor(option, command), true});
        }
    }
    if (!synopsis.operands.empty()) {
        items.push_back({{}, std::string(synopsis.operands), false});
    }
    return items;
}

std::string PlainItem(const Item& item) {
    std::string text(item.option);
    if (!item.value.empty()) {
        text = Cat({text, text.empty() ? "" : " ", item.value});
    }
    return item.optional ? Cat({"[", text, "]"}) : text;
}

// A name with its dashes as roff wants them.
std::string Roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        out += c == '-' ? std::string_view("\\-") : std::string_view(&c, 1);
    }
    return out;
}

std::string Quoted(std::string_view text) {
    std::string quoted(text);
    if (text.find(' ') != std::string_view::npos) {
        quoted.insert(quoted.begin(), '"');
        quoted += '"';
    }
    return quoted;
}

std::string RoffItem(const Item& item) {
    if (item.option.empty()) {
        // Operands: "[TEXT]" or "K1 K2".
        if (item.value.starts_with('[')) {
            const std::string_view name = std::string_view(item.value).substr(1);
            return Cat({".RI [ \\%", name.substr(0, name.size() - 1), " ]\n"});
        }
        return Cat({".I ", item.value, "\n"});
    }
    if (!item.optional) {
        return Cat({".I ", item.value, "\n"});  // its name is on the command's line
    }
    if (item.value.empty()) {
        return Cat({".RB [ ", Roff(item.option), " ]\n"});
    }
    std::string value = Quoted(item.value);
    if (const std::size_t bar = value.find('|'); bar != std::string::npos) {
        value.replace(bar, 1, " | ");
    }
    return Cat({".RB [ ", Roff(item.option), "\n.IR ", value, " ]\n"});
}

}  // namespace

std::string SynopsisText(const CommandSpec& command) {
    std::string text;
    for (const Synopsis& synopsis : command.synopses) {
        const std::string start = Cat({"kalvex-cli ", command.name});
        std::string line = start;
        for (const Item& item : Items(command, synopsis)) {
            const std::string word = PlainItem(item);
            if (line.size() + 1 + word.size() > kSynopsisWidth) {
                text += Cat({line, "\n"});
                line = std::string(start.size(), ' ');
            }
            line += Cat({" ", word});
        }
        text += Cat({line, "\n"});
    }
    return text;
}

std::string ManSynopsis() {
    std::string text;
    for (const CommandSpec& command : Commands()) {
        for (const Synopsis& synopsis : command.synopses) {
            text += Cat({".B kalvex-cli ", command.name});
            if (!synopsis.required.empty()) {
                text += Cat({" ", Roff(synopsis.required)});
            }
            text += "\n";
            for (const Item& item : Items(command, synopsis)) {
                text += RoffItem(item);
            }
            text += ".br\n";
        }
    }
    // The options that stand alone, before any command.
    std::string top;
    for (const OptionSpec& option : Options()) {
        if ((option.commands & kTop) != 0) {
            top += Cat({top.empty() ? "" : " \" | \" ", Roff(option.name)});
        }
    }
    return Cat({text, ".B kalvex-cli\n.BR ", top, "\n"});
}

std::string ManOptions() {
    std::string text;
    for (const OptionSpec& option : Options()) {
        const std::string name = Roff(option.name);
        text += ".TP\n";
        if (option.value == ValueKind::kNone) {
            text += Cat({".B ", name, "\n"});
        } else if (ValueCount(option.value) == 1) {
            text += Cat({".BI ", name, " \" ", option.valueName, "\\fR, \" ", name, "= ",
                         option.valueName, "\n"});
        } else {
            text += Cat({".BI ", name, " \" ", option.valueName, "\"\n"});
        }
        text += Cat({option.manPage, "\n"});
    }
    return text;
}

}  // namespace kalvex::cli
