// SPDX-License-Identifier: MIT
#include "help.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "codepage/encoding.h"
#include "kalvex_version.h"

namespace kalvex::cli {

namespace {

constexpr std::string_view kGeneralHelp =
    "Usage: kalvex-cli COMMAND [OPTIONS] [TEXT]\n"
    "Scrambles and unscrambles texts with two key numbers. This is not encryption: the keys\n"
    "travel with the ciphertext, so anyone with this program can read it.\n"
    "\n"
    "Commands:\n"
    "  encrypt [TEXT]                     scramble TEXT (or all of standard input) under fresh\n"
    "                                     keys and print the combined line \"K1 K2 CIPHERTEXT\"\n"
    "  encrypt --keys K1 K2 [TEXT]        the same under the key numbers K1 and K2\n"
    "  decrypt [LINE]                     unscramble a combined line (or standard input)\n"
    "  decrypt --keys K1 K2 [CIPHERTEXT]  unscramble a ciphertext under K1 and K2\n"
    "  keystream K1 K2                    print the key stream of K1 and K2\n"
    "  encodings                          list the names --encoding takes\n"
    "  help [COMMAND]                     show this help, or the help of one command\n"
    "\n"
    "Options of encrypt and decrypt:\n"
    "  --in FILE        read FILE instead of standard input\n"
    "  --out FILE       write to FILE instead of standard output; FILE is replaced only when\n"
    "                   the command succeeds, and is left as it was otherwise\n"
    "  --encoding NAME  the plaintext is in the code page NAME (GBK, Big5, Shift_JIS,\n"
    "                   Windows-1252, ...): encrypt turns its UTF-8 input into it, decrypt turns\n"
    "                   it back into UTF-8; without it, bytes stay bytes. decrypt also takes\n"
    "                   'auto': the code page the plaintext was most likely written in\n"
    "  --verbose        decrypt: say on standard error which encoding it read\n"
    "Options:\n"
    "  --help      show help (after a command: that command's help)\n"
    "  --version   show the version\n"
    "  --          end of options, so that a TEXT may start with \"-\" or be \"-\" itself\n"
    "\n"
    "TEXT is always taken as text, even when it is a file's name: to scramble a file, give\n"
    "--in FILE (or < FILE). A TEXT or LINE of \"-\" means standard input.\n"
    "Key numbers are signed 64-bit decimal integers; negative ones need no \"--\".\n"
    "Exit status: 0 on success, 1 when a file or stream cannot be opened, read or written,\n"
    "2 on bad input (a text that the --encoding cannot hold, or would not give back, included).\n";

constexpr std::string_view kEncryptHelp =
    "Usage: kalvex-cli encrypt [--keys K1 K2] [--encoding NAME] [--in FILE] [--out FILE]\n"
    "                          [--] [TEXT]\n"
    "Scrambles TEXT, or all of standard input (or FILE) as raw bytes when TEXT is absent or\n"
    "\"-\" (a trailing newline and zero bytes included), and prints the combined line\n"
    "\"K1 K2 CIPHERTEXT\" and a newline. Without --keys, key one is the current time in\n"
    "seconds and key two a fresh random number from 0 to 32767. TEXT is scrambled as text even\n"
    "when a file has that name (a note on standard error then says so): use --in for the\n"
    "file. With --out, the line goes to FILE, replaced only if the command succeeds. With\n"
    "--encoding, the input is read as UTF-8 text and scrambled in that code page's bytes; a\n"
    "character it cannot hold, or would read back as another (Shift_JIS writes the yen sign\n"
    "as the backslash), stops the command (status 2) before anything is written.\n"
    "\n"
    "Examples:\n"
    "  $ kalvex-cli encrypt --keys 1700000000 12345 hello\n"
    "  1700000000 12345 GQghAx4=\n"
    "  $ kalvex-cli encrypt --in notes.txt --out notes.kvx\n";

constexpr std::string_view kDecryptHelp =
    "Usage: kalvex-cli decrypt [--encoding NAME|auto] [--verbose] [--in FILE] [--out FILE]\n"
    "                          [--] [LINE]\n"
    "       kalvex-cli decrypt --keys K1 K2 [--encoding NAME|auto] [--verbose] [--in FILE]\n"
    "                          [--out FILE] [--] [CIPHERTEXT]\n"
    "Unscrambles a combined line \"K1 K2 CIPHERTEXT\" (LINE, or standard input or FILE when\n"
    "LINE is absent or \"-\"), or with --keys a ciphertext alone (spaces and line breaks in it\n"
    "are skipped), and writes the plaintext bytes exactly as they are: no newline is added. A\n"
    "ciphertext with bytes outside Base64 is decoded all the same, with a warning. With --out,\n"
    "the plaintext goes to FILE, replaced only if the command succeeds. No plaintext is final\n"
    "before the ciphertext ends: a file on standard output is cut back to where it began at a\n"
    "byte outside Base64; for a pipe, a file is read twice, and past 16 MiB the plaintext from\n"
    "a pipe waits in an unnamed temporary file in $TMPDIR (or /tmp). With --encoding, the\n"
    "plaintext is read in that code page and written as UTF-8; bytes that are not valid in it\n"
    "stop the command (status 2) before anything is written. --encoding auto reads it in the\n"
    "code page it was most likely written in, weighing the reader's locale (LC_ALL, LC_CTYPE,\n"
    "LANG) as the window does; --verbose says which on standard error.\n"
    "\n"
    "Examples:\n"
    "  $ kalvex-cli decrypt '1700000000 12345 GQghAx4='\n"
    "  hello\n"
    "  $ kalvex-cli decrypt --in notes.kvx --out notes.txt\n";

constexpr std::string_view kEncodingsHelp =
    "Usage: kalvex-cli encodings\n"
    "Lists the encodings --encoding takes: each one's name, then the other names it may be\n"
    "given by (case does not matter). Every code page is read and written as Windows does.\n";

constexpr std::string_view kKeyStreamHelp =
    "Usage: kalvex-cli keystream K1 K2\n"
    "Prints the key stream made from the key numbers K1 and K2 (0 to 11 characters; empty when\n"
    "either number is 0) and a newline.\n";

}  // namespace

std::string_view HelpText(std::string_view topic) {
    if (topic == "encrypt") {
        return kEncryptHelp;
    }
    if (topic == "decrypt") {
        return kDecryptHelp;
    }
    if (topic == "keystream") {
        return kKeyStreamHelp;
    }
    if (topic == "encodings") {
        return kEncodingsHelp;
    }
    return kGeneralHelp;
}

std::string EncodingsText() {
    std::string text;
    for (const codepage::Encoding& encoding : codepage::KnownEncodings()) {
        std::string line(encoding.name);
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
                                       return std::tolower(a) == std::tolower(b);
                                   });
            }
            if (i > 0 && !shown) {
                line += (line.back() == ' ' ? "" : ", ") + names[i];
            }
        }
        text += line + "\n";
    }
    return text;
}

std::string VersionText() { return std::string("kalvex-cli ") + KALVEX_VERSION + "\n"; }

}  // namespace kalvex::cli
