// SPDX-License-Identifier: MIT
// The window program: its command line (--help, --version, --encoding, and the options Qt reads
// for itself), the heap tuned for long texts, then one run of the main window.
#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "app/kalvex_app.h"
#include "cipher/key_stream.h"
#include "codepage/encoding.h"
#include "dlg/win_app.h"
#include "heap/heap_policy.h"
#include "kalvex_version.h"

using kalvex::CKalvexApp;

namespace {

constexpr char kHelp[] =
    "Usage: kalvex [OPTION]\n"
    "Opens the Kalvex window: type a text on the left to see key one, key two, the ciphertext\n"
    "and the combined line; paste a combined line on the right to get the text back. This is\n"
    "scrambling, not encryption: anyone with this program can read the text.\n"
    "\n"
    "Options:\n"
    "  --encoding NAME  write plaintexts in NAME, as a Windows system set to it does (line\n"
    "                   breaks as CR LF, '?' for characters it lacks), and read decoded texts\n"
    "                   in NAME first; the window's menu '文本编码' changes it until the window\n"
    "                   closes. Without it: UTF-8, as typed; decoded texts are read as UTF-8,\n"
    "                   else in the code page of your language, else GBK\n"
    "  -h, --help       show this help and exit\n"
    "  -v, --version    show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME, -style NAME and -display DISPLAY, work as in any\n"
    "Qt program. For scripts and pipes, see 'kalvex-cli --help'.\n"
    "Exit status: 0; 2 for an unknown option or encoding.\n"
    "\n"
    "Encoding names (case does not matter; a code page also as NNN, cpNNN or windows-NNN):\n";

// Options that QApplication takes out of the argument list itself; they are accepted here so
// that the check below passes them on.
const char* const kQtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "name",          "title",  "qmljsdebugger",
};
const char* const kQtFlags[] = {"reverse", "widgetcount", "sync",
                                "nograb",  "dograb",      "testability"};

// The names --encoding reads, one encoding a line.
void PrintEncodingNames() {
    for (const kalvex::codepage::Encoding& encoding : kalvex::codepage::KnownEncodings()) {
        QStringList names;
        for (const std::string& name : kalvex::codepage::AcceptedNames(encoding)) {
            const QString n = QString::fromStdString(name);
            if (!names.contains(n, Qt::CaseInsensitive)) names << n;
        }
        std::printf("  %s\n", qPrintable(names.join(QStringLiteral(", "))));
    }
}

struct CommandLine {
    std::optional<int> exitStatus;  // set when the program should end at once
    kalvex::EncodingChoice encoding;
};

// --help and --version answer, and a wrong option or encoding is refused, before any
// application object exists: none of them needs a display.
CommandLine ReadCommandLine(int argc, char* argv[]) {
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    // Qt's options are words behind a single dash, as in "-platform offscreen".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption encoding(QStringLiteral("encoding"), {}, QStringLiteral("NAME"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(encoding);
    for (const char* name : kQtOptionsWithValue) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("x")));
    }
    for (const char* name : kQtFlags) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    }

    QString problem;
    if (!parser.parse(args)) {
        const QStringList unknown = parser.unknownOptionNames();
        problem = unknown.isEmpty()
                      ? parser.errorText()
                      : QStringLiteral("unknown option '%1%2'")
                            .arg(unknown.front().size() == 1 ? "-" : "--", unknown.front());
    } else if (!parser.positionalArguments().isEmpty()) {
        problem = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0]);
    }
    CommandLine line;
    if (problem.isEmpty() && parser.isSet(encoding)) {
        const QString name = parser.value(encoding);
        line.encoding = kalvex::codepage::FindEncoding(name.toStdString());
        if (!line.encoding) {
            problem = QStringLiteral(
                          "unknown encoding '%1'; the names are listed by "
                          "'kalvex --help'")
                          .arg(name);
        }
    }
    if (problem.endsWith(u'.')) {
        problem.chop(1);
    }
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "kalvex: %s%s\n", qPrintable(problem),
                     problem.contains(QStringLiteral("--help")) ? "" : " (see 'kalvex --help')");
        line.exitStatus = 2;
        return line;
    }
    if (parser.isSet(help)) {
        std::fputs(kHelp, stdout);
        PrintEncodingNames();
        line.exitStatus = 0;
    } else if (parser.isSet(version)) {
        std::fputs("kalvex " KALVEX_VERSION "\n", stdout);
        line.exitStatus = 0;
    }
    return line;
}

}  // namespace

int main(int argc, char* argv[]) {
    kalvex::heap::ReuseLargeAllocations();
    const CommandLine line = ReadCommandLine(argc, argv);
    if (line.exitStatus) {
        return *line.exitStatus;
    }
    // The name gives the window its class ("kalvex"), the desktop file name its Wayland app id:
    // both tie the window to its menu entry.
    QCoreApplication::setApplicationName(QStringLiteral("kalvex"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KALVEX_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kalvex.Kalvex"));
    QApplication qtApp(argc, argv);
    kalvex::dlg::InstallQtTranslation(qtApp,
                                      "zh_CN");  // message-box buttons in the window's language
    CKalvexApp theApp;
    theApp.m_encoding = line.encoding;
    kalvex::BuildKeyAlphabet();
    return theApp.Run();
}
