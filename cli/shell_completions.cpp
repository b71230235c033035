// SPDX-License-Identifier: MIT
#include "shell_completions.h"

#include <string>
#include <string_view>

#include "cli/option_table.h"
#include "codepage/encoding.h"

namespace kalvex::cli {

namespace {

constexpr std::string_view kGenerated = "generated from kalvex-cli's option table; do not edit.\n";

// `text` inside single quotes, for any of the three shells.
std::string Quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string(R"('\'')") : std::string(1, c);
    }
    return out + "'";
}

// The names --encoding offers after `command`: every code page's own name, and "auto" where
// that command takes it.
std::string EncodingWords(const OptionSpec& option, CommandMask command) {
    std::string words;
    for (const codepage::Encoding& encoding : codepage::KnownEncodings()) {
        words += (words.empty() ? "" : " ") + std::string(encoding.name);
    }
    if ((option.extraValueCommands & command) != 0) {
        words += " " + std::string(option.extraValue);
    }
    return words;
}

// fish shows a value's description beside it; without one it would repeat the option's.
std::string FishEncodingValues(const OptionSpec& option, CommandMask command) {
    std::string values = "(printf \"%s\\t%s\\n\"";
    for (const codepage::Encoding& encoding : codepage::KnownEncodings()) {
        values += " " + std::string(encoding.name) + " \"code page " +
                  std::to_string(encoding.codePage) + "\"";
    }
    if ((option.extraValueCommands & command) != 0) {
        values += " " + std::string(option.extraValue) + " \"" +
                  std::string(option.extraValueSummary) + "\"";
    }
    return values + ")";
}

// The commands that `help COMMAND` takes: those with a help of their own.
std::string HelpTopics() {
    std::string words;
    for (const CommandSpec& command : Commands()) {
        if (!command.help.empty()) {
            words += (words.empty() ? "" : " ") + std::string(command.name);
        }
    }
    return words;
}

std::string OptionNames(CommandMask command) {
    std::string words;
    for (const OptionSpec& option : Options()) {
        if ((option.commands & command) != 0) {
            words += (words.empty() ? "" : " ") + std::string(option.name);
        }
    }
    return words;
}

// zsh's _arguments and _describe read "[", "]" and ":" in a description as syntax.
std::string ZshDescription(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string BashCompletion() {
    std::string s = "# bash completion for kalvex-cli, " + std::string(kGenerated);
    std::string topWords;
    for (const CommandSpec& command : Commands()) {
        topWords += std::string(command.name) + " ";
    }
    topWords += OptionNames(kTop);
    s += "_kalvex_cli() {\n"
         "    local cur prev words cword split\n"
         "    _init_completion -s || return\n"
         "    if ((cword == 1)); then\n"
         "        COMPREPLY=($(compgen -W " +
         Quoted(topWords) +
         " -- \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    case ${words[1]} in\n";
    for (const CommandSpec& command : Commands()) {
        s += "        " + std::string(command.name) + ")\n";
        if (command.id == CommandId::kHelp) {
            s += "            ((cword == 2)) && COMPREPLY=($(compgen -W " + Quoted(HelpTopics()) +
                 " -- \"$cur\"))\n            ;;\n";
            continue;
        }
        std::string valueCases;
        for (const OptionSpec& option : Options()) {
            if ((option.commands & command.Mask()) == 0) {
                continue;
            }
            const std::string name(option.name);
            if (option.value == ValueKind::kFile) {
                valueCases += "                " + name + ") _filedir; return ;;\n";
            } else if (option.value == ValueKind::kEncoding) {
                valueCases += "                " + name + ") COMPREPLY=($(compgen -W " +
                              Quoted(EncodingWords(option, command.Mask())) +
                              " -- \"$cur\")); return ;;\n";
            } else if (option.value == ValueKind::kKeyNumbers) {
                valueCases += "                " + name + ") return ;;\n";
            }
        }
        if (!valueCases.empty()) {
            s += "            case $prev in\n" + valueCases + "            esac\n";
        }
        for (const OptionSpec& option : Options()) {
            if ((option.commands & command.Mask()) != 0 && option.value == ValueKind::kKeyNumbers) {
                // Its second number.
                s += "            [[ ${words[cword - 2]} == " + std::string(option.name) +
                     " ]] && return\n";
            }
        }
        s += "            $split && return\n"
             "            [[ $cur == -* ]] && COMPREPLY=($(compgen -W " +
             Quoted(OptionNames(command.Mask())) +
             " -- \"$cur\"))\n"
             "            ;;\n";
    }
    s += "    esac\n"
         "} &&\n"
         "    complete -F _kalvex_cli kalvex-cli\n";
    return s;
}

std::string ZshCompletion() {
    std::string s = "#compdef kalvex-cli\n# zsh completion for kalvex-cli, " +
                    std::string(kGenerated) +
                    "\n"
                    "if (( CURRENT == 2 )); then\n"
                    "  local -a commands options\n"
                    "  commands=(\n";
    for (const CommandSpec& command : Commands()) {
        s += "    " + Quoted(std::string(command.name) + ":" + std::string(command.summary)) + "\n";
    }
    s += "  )\n  options=(\n";
    for (const OptionSpec& option : Options()) {
        if ((option.commands & kTop) != 0) {
            s += "    " + Quoted(std::string(option.name) + ":" + std::string(option.summary)) +
                 "\n";
        }
    }
    s += "  )\n"
         "  _describe -t commands 'kalvex-cli command' commands -- options\n"
         "  return\n"
         "fi\n"
         "\n"
         "local command=$words[2]\n"
         "shift words\n"
         "(( CURRENT-- ))\n"
         "case $command in\n";
    for (const CommandSpec& command : Commands()) {
        s += "  " + std::string(command.name) + ")\n    _arguments -S";
        for (const OptionSpec& option : Options()) {
            if ((option.commands & command.Mask()) == 0 || option.name == "--") {
                continue;
            }
            const std::string description = "[" + ZshDescription(option.summary) + "]";
            std::string spec;
            switch (option.value) {
                case ValueKind::kNone:
                    spec = std::string(option.name == "--help" ? "(- *)" : "") +
                           std::string(option.name) + description;
                    break;
                case ValueKind::kKeyNumbers:
                    spec = std::string(option.name) + description + ":key one: :key two: ";
                    break;
                case ValueKind::kFile:
                    spec = std::string(option.name) + "=" + description + ":file:_files";
                    break;
                case ValueKind::kEncoding:
                    spec = std::string(option.name) + "=" + description + ":encoding:(" +
                           EncodingWords(option, command.Mask()) + ")";
                    break;
            }
            s += " \\\n      " + Quoted(spec);
        }
        if (command.id == CommandId::kHelp) {
            s += " \\\n      " + Quoted("1:command:(" + HelpTopics() + ")");
        } else if (command.operands == ValueKind::kKeyNumbers) {
            s += " \\\n      '1:key one: ' '2:key two: '";
        } else if (command.id != CommandId::kEncodings) {
            s += " \\\n      '1:text: '";
        }
        s += "\n    ;;\n";
    }
    s += "esac\n";
    return s;
}

std::string FishCompletion() {
    std::string s = "# fish completion for kalvex-cli, " + std::string(kGenerated) +
                    "\n"
                    "# The command given so far is $argv[1] (none: no argument yet).\n"
                    "function __kalvex_cli_command\n"
                    "    set -l words (commandline -opc)\n"
                    "    if test (count $argv) -eq 0\n"
                    "        test (count $words) -eq 1\n"
                    "    else\n"
                    "        test (count $words) -ge 2; and test $words[2] = $argv[1]\n"
                    "    end\n"
                    "end\n"
                    "\n"
                    "complete -c kalvex-cli -f\n";
    for (const CommandSpec& command : Commands()) {
        s += "complete -c kalvex-cli -n __kalvex_cli_command -a " + std::string(command.name) +
             " -d " + Quoted(command.summary) + "\n";
    }
    for (const OptionSpec& option : Options()) {
        if ((option.commands & kTop) != 0) {
            s += "complete -c kalvex-cli -n __kalvex_cli_command -l " +
                 std::string(option.name.substr(2)) + " -d " + Quoted(option.summary) + "\n";
        }
    }
    for (const CommandSpec& command : Commands()) {
        const std::string when = Quoted("__kalvex_cli_command " + std::string(command.name));
        for (const OptionSpec& option : Options()) {
            if ((option.commands & command.Mask()) == 0 || option.name == "--") {
                continue;
            }
            s += "complete -c kalvex-cli -n " + when + " -l " + std::string(option.name.substr(2));
            if (option.value == ValueKind::kFile) {
                s += " -r -F";
            } else if (option.value == ValueKind::kEncoding) {
                s += " -x -a " + Quoted(FishEncodingValues(option, command.Mask()));
            } else if (option.value == ValueKind::kKeyNumbers) {
                s += " -x";
            }
            s += " -d " + Quoted(option.summary) + "\n";
        }
        if (command.id == CommandId::kHelp) {
            s += "complete -c kalvex-cli -n " + when + " -a " + Quoted(HelpTopics()) + "\n";
        }
    }
    return s;
}

}  // namespace kalvex::cli
