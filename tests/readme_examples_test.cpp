// SPDX-License-Identifier: MIT
// The README's examples, run. Each "console" block is a table of commands ("$ " lines, with an
// optional "# exit status N" at the end), each followed by its expected standard output. All
// commands run in order in one folder, empty at the start, with the built kalvex-cli on the PATH.
// Standard input is empty unless the command itself pipes or redirects something in.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct Example {
    int line = 0;  // in README.md, for the failure message
    std::string command;
    std::string stdinData;
    std::string expectedOut;
    int expectedStatus = 0;
};

struct Block {
    std::string language;
    std::vector<std::string> lines;
    int firstLine = 0;
};

std::vector<Block> FencedBlocks(const std::string& markdown) {
    std::vector<Block> blocks;
    std::istringstream in(markdown);
    std::string line;
    int number = 0;
    Block* open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        if (line.starts_with("```")) {
            if (open == nullptr) {
                blocks.push_back({line.substr(3), {}, number + 1});
                open = &blocks.back();
            } else {
                open = nullptr;
            }
        } else if (open != nullptr) {
            open->lines.push_back(line);
        }
    }
    return blocks;
}

std::vector<Example> Examples(const Block& block) {
    static const std::regex status(R"(\s+# exit status (\d+)$)");
    std::vector<Example> examples;
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        const std::string& line = block.lines[i];
        if (line.starts_with("$ ")) {
            Example e;
            e.line = block.firstLine + static_cast<int>(i);
            e.command = line.substr(2);
            std::smatch m;
            if (std::regex_search(e.command, m, status)) {
                e.expectedStatus = std::stoi(m[1]);
                e.command = m.prefix();
            }
            examples.push_back(e);
        } else if (!examples.empty()) {
            examples.back().expectedOut += line + "\n";
        } else {
            ADD_FAILURE() << "README.md:" << block.firstLine + i << ": output before a command";
        }
    }
    return examples;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(ReadmeExamples, EveryExampleDoesWhatTheReadmeSays) {
    const std::vector<Block> blocks = FencedBlocks(ReadAll(KALVEX_README));
    const kalvex::test::TempFolder folder("readme");
    const fs::path& dir = folder.Path();
    int run = 0;
    for (const Block& block : blocks) {
        if (block.language != "console") {
            // An example anywhere else would not be run.
            static const std::regex call(R"((^|\$ |[|;&]\s*)kalvex-cli\b)");
            for (const std::string& line : block.lines) {
                EXPECT_FALSE(std::regex_search(line, call))
                    << "README.md: a kalvex-cli example outside a console block: " << line;
            }
            continue;
        }
        for (const Example& e : Examples(block)) {
            SCOPED_TRACE("README.md:" + std::to_string(e.line) + ": " + e.command);
            std::ofstream(dir / ".stdin", std::ios::binary) << e.stdinData;
            const std::string script = "cd '" + dir.string() + "' && PATH='" + KALVEX_CLI_DIR +
                                       "':\"$PATH\" && {\n" + e.command +
                                       "\n} < .stdin > .stdout 2> .stderr";
            const int raw = std::system(script.c_str());
            ASSERT_TRUE(WIFEXITED(raw));
            EXPECT_EQ(WEXITSTATUS(raw), e.expectedStatus) << ReadAll(dir / ".stderr");
            // A console shows a line break after output that has none (decrypt adds none).
            const std::string out = ReadAll(dir / ".stdout");
            EXPECT_TRUE(out == e.expectedOut || out + "\n" == e.expectedOut)
                << "standard output:\n"
                << out << "README.md shows:\n"
                << e.expectedOut;
            ++run;
        }
    }
    EXPECT_GE(run, 10) << "the README's console blocks were not found";
}

}  // namespace
