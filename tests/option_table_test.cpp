// SPDX-License-Identifier: MIT
// The man page and the README against the option table: neither may name an option or command
// the table lacks, nor leave out one it has.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/option_table.h"

namespace {

using kalvex::cli::Commands;
using kalvex::cli::CommandSpec;
using kalvex::cli::Options;
using kalvex::cli::OptionSpec;

using Names = std::set<std::string>;

std::vector<std::string> Lines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Long options named in `text`, "--" itself where it stands alone.
Names OptionsIn(const std::string& text) {
    static const std::regex option(R"((^|[^\w-])(--[a-z][a-z-]*|--(?=[\s`"]|$)))");
    Names names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it) {
        names.insert((*it)[2]);
    }
    return names;
}

Names TableOptions(kalvex::cli::CommandMask commands = 0xff) {
    Names names;
    for (const OptionSpec& option : Options()) {
        if ((option.commands & commands) != 0) {
            names.insert(std::string(option.name));
        }
    }
    return names;
}

Names TableCommands() {
    Names names;
    for (const CommandSpec& command : Commands()) {
        names.insert(std::string(command.name));
    }
    return names;
}

// The man page with its escapes for "-" and non-breaking hints undone.
std::vector<std::string> ManLines() {
    std::vector<std::string> lines = Lines(KALVEX_CLI_MAN);
    for (std::string& line : lines) {
        line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        line = std::regex_replace(line, std::regex(R"(\\%|\\f[BIRP])"), "");
    }
    return lines;
}

// The first word of the line after each ".TP" in the section `name`.
std::vector<std::string> TaggedWords(const std::vector<std::string>& lines,
                                     const std::string& name) {
    std::vector<std::string> words;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with(".SH")) {
            inSection = lines[i] == ".SH " + name;
        } else if (inSection && lines[i] == ".TP" && i + 1 < lines.size()) {
            std::istringstream tag(lines[i + 1]);
            std::string macro;
            std::string word;
            tag >> macro >> word;
            words.push_back(word.starts_with('"') ? word.substr(1) : word);
        }
    }
    return words;
}

TEST(OptionTable, ManPageListsExactlyTheTablesCommandsAndOptions) {
    const std::vector<std::string> lines = ManLines();
    const std::vector<std::string> options = TaggedWords(lines, "OPTIONS");
    EXPECT_EQ(Names(options.begin(), options.end()), TableOptions());
    EXPECT_EQ(options.size(), TableOptions().size()) << "an option described twice";
    const std::vector<std::string> commands = TaggedWords(lines, "COMMANDS");
    EXPECT_EQ(Names(commands.begin(), commands.end()), TableCommands());

    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    EXPECT_EQ(OptionsIn(text), TableOptions());
}

// Each synopsis line names only options its command takes.
TEST(OptionTable, ManPageSynopsisGivesEachCommandItsOwnOptions) {
    const std::vector<std::string> lines = ManLines();
    const CommandSpec* command = nullptr;
    for (const std::string& line : lines) {
        if (line.starts_with(".SH DESCRIPTION")) {
            break;
        }
        if (line.starts_with(".B kalvex-cli")) {
            std::istringstream words(line.substr(3));
            std::string program;
            std::string name;
            words >> program >> name;
            command = kalvex::cli::FindCommand(name);
        }
        const Names allowed = TableOptions(command ? command->Mask() : kalvex::cli::kTop);
        for (const std::string& option : OptionsIn(line)) {
            EXPECT_TRUE(allowed.contains(option)) << "synopsis: " << line;
        }
    }
}

TEST(OptionTable, ReadmeNamesExactlyTheTablesOptions) {
    // The command-line section, and any other line about kalvex-cli: the README also shows
    // other programs' options.
    std::string text;
    bool inSection = false;
    for (const std::string& line : Lines(KALVEX_README)) {
        if (line.starts_with("## ")) {
            inSection = line == "## The command line";
        }
        if (inSection || line.find("kalvex-cli") != std::string::npos) {
            text += line + "\n";
        }
    }
    EXPECT_EQ(OptionsIn(text), TableOptions());
}

}  // namespace
