// SPDX-License-Identifier: MIT
// The window program's command line, through the built binary: --help, --version and a wrong
// option answer without a display, and Qt's own options still reach Qt.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>

#include "kalvex_version.h"
#include "temp_folder.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the window program with no display at all, so that anything that needs one fails.
Outcome RunApp(const std::string& args) {
    const kalvex::test::TempFolder folder("app-args");
    const std::string d = folder.Path().string();
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                std::string(KALVEX_APP_PATH) + "' " + args + " > " + d +
                                "/out 2> " + d + "/err";
    const int raw = std::system(command.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    for (auto [name, text] : {std::pair{"/out", &o.out}, std::pair{"/err", &o.err}}) {
        if (FILE* f = std::fopen((d + name).c_str(), "rb")) {
            char buf[4096];
            while (const std::size_t n = std::fread(buf, 1, sizeof buf, f)) text->append(buf, n);
            std::fclose(f);
        }
    }
    return o;
}

TEST(AppCommandLine, HelpAndVersionPrintAndExitWithoutAWindow) {
    for (const char* args : {"--help", "-h", "-platform offscreen --help"}) {
        SCOPED_TRACE(args);
        const Outcome o = RunApp(args);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out.rfind("Usage: kalvex", 0), 0u) << o.out;
        EXPECT_EQ(o.err, "");
    }
    // The names --encoding reads, so that its error message can send the user there.
    const std::string help = RunApp("--help").out;
    for (const char* name : {"--encoding NAME", "GBK, 936, cp936", "Big5", "Windows-1258"}) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
    for (const char* args : {"--version", "-v"}) {
        SCOPED_TRACE(args);
        const Outcome o = RunApp(args);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, "kalvex " KALVEX_VERSION "\n");
        EXPECT_EQ(o.err, "");
    }
}

TEST(AppCommandLine, WrongUseIsOneLineAndStatusTwo) {
    struct Case {
        const char* args;
        const char* message;
    };
    for (const Case& c :
         {Case{"--bogus", "unknown option '--bogus'"}, Case{"-x", "unknown option '-x'"},
          Case{"notes.txt", "unexpected argument 'notes.txt'"}, Case{"-platform", "-platform"},
          Case{"--encoding klingon",
               "unknown encoding 'klingon'; the names are listed by "
               "'kalvex --help'"},
          Case{"--encoding", "--encoding"}}) {
        SCOPED_TRACE(c.args);
        const Outcome o = RunApp(c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err.rfind(std::string("kalvex: "), 0), 0u) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    }
}

TEST(AppCommandLine, QtOptionsStillReachQt) {
    // The window opens and stays until it is closed: still running after a second is success.
    for (const char* args :
         {"-platform offscreen", "-platform offscreen -style Fusion",
          "--platform offscreen -reverse", "-platform offscreen --encoding cp950"}) {
        SCOPED_TRACE(args);
        const std::string script = "env -u DISPLAY -u WAYLAND_DISPLAY '" +
                                   std::string(KALVEX_APP_PATH) + "' " + args +
                                   " > /dev/null 2>&1 & pid=$!; sleep 1; kill -0 $pid && kill $pid";
        const int raw = std::system(script.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    }
}

}  // namespace
