// SPDX-License-Identifier: MIT
#include "synopsis.h"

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
        value += "|" + std::string(option.extraValue);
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
        text += (text.empty() ? "" : " ") + item.value;
    }
    return item.optional ? "[" + text + "]" : text;
}

// A name with its dashes as roff wants them.
std::string Roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return out;
}

std::string Quoted(std::string_view text) {
    return text.find(' ') == std::string_view::npos ? std::string(text)
                                                    : "\"" + std::string(text) + "\"";
}

std::string RoffItem(const Item& item) {
    if (item.option.empty()) {
        // Operands: "[TEXT]" or "K1 K2".
        if (item.value.starts_with('[')) {
            return ".RI [ \\%" + item.value.substr(1, item.value.size() - 2) + " ]\n";
        }
        return ".I " + item.value + "\n";
    }
    if (!item.optional) {
        return ".I " + item.value + "\n";  // its name is on the command's line
    }
    if (item.value.empty()) {
        return ".RB [ " + Roff(item.option) + " ]\n";
    }
    std::string value = Quoted(item.value);
    if (const std::size_t bar = value.find('|'); bar != std::string::npos) {
        value = value.substr(0, bar) + " | " + value.substr(bar + 1);
    }
    return ".RB [ " + Roff(item.option) + "\n.IR " + value + " ]\n";
}

}  // namespace

std::string SynopsisText(const CommandSpec& command) {
    std::string text;
    for (const Synopsis& synopsis : command.synopses) {
        const std::string start = "kalvex-cli " + std::string(command.name);
        std::string line = start;
        for (const Item& item : Items(command, synopsis)) {
            const std::string word = PlainItem(item);
            if (line.size() + 1 + word.size() > kSynopsisWidth) {
                text += line + "\n";
                line = std::string(start.size(), ' ');
            }
            line += " " + word;
        }
        text += line + "\n";
    }
    return text;
}

std::string ManSynopsis() {
    std::string text;
    for (const CommandSpec& command : Commands()) {
        for (const Synopsis& synopsis : command.synopses) {
            text += ".B kalvex-cli " + std::string(command.name);
            if (!synopsis.required.empty()) {
                text += " " + Roff(synopsis.required);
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
            top += (top.empty() ? "" : " \" | \" ") + Roff(option.name);
        }
    }
    return text + ".B kalvex-cli\n.BR " + top + "\n";
}

std::string ManOptions() {
    std::string text;
    for (const OptionSpec& option : Options()) {
        const std::string name = Roff(option.name);
        text += ".TP\n";
        if (option.value == ValueKind::kNone) {
            text += ".B " + name + "\n";
        } else if (ValueCount(option.value) == 1) {
            text += ".BI " + name + " \" " + std::string(option.valueName) + "\\fR, \" " + name +
                    "= " + std::string(option.valueName) + "\n";
        } else {
            text += ".BI " + name + " \" " + std::string(option.valueName) + "\"\n";
        }
        text += std::string(option.manPage) + "\n";
    }
    return text;
}

}  // namespace kalvex::cli
