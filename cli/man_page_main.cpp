// SPDX-License-Identifier: MIT
// Build-time tool: writes kalvex-cli's man page from its template, with the synopsis and the
// options written from the option table and the version filled in.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "synopsis.h"

namespace {

void Replace(std::string& text, const std::string& mark, const std::string& by) {
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + by.size())) {
        text.replace(at, mark.size(), by);
    }
}

// The sections end in a line break of their own; the template has one after each mark.
std::string WithoutLastBreak(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: kalvex-cli-man TEMPLATE OUT VERSION\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();
    if (!in) {
        std::cerr << "kalvex-cli-man: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string text = page.str();
    Replace(text, "@KALVEX_CLI_SYNOPSIS@", WithoutLastBreak(kalvex::cli::ManSynopsis()));
    Replace(text, "@KALVEX_CLI_OPTIONS@", WithoutLastBreak(kalvex::cli::ManOptions()));
    Replace(text, "@PROJECT_VERSION@", argv[3]);
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    if (!out.flush()) {
        std::cerr << "kalvex-cli-man: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
