// SPDX-License-Identifier: MIT
#include "cli/help.h"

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
    "  help [COMMAND]                     show this help, or the help of one command\n"
    "\n"
    "Options of encrypt and decrypt:\n"
    "  --in FILE   read FILE instead of standard input\n"
    "  --out FILE  write to FILE instead of standard output; FILE is replaced only when the\n"
    "              command succeeds, and is left as it was otherwise\n"
    "Options:\n"
    "  --help      show help (after a command: that command's help)\n"
    "  --version   show the version\n"
    "  --          end of options, so that a TEXT may start with \"-\" or be \"-\" itself\n"
    "\n"
    "TEXT is always taken as text, even when it is a file's name: to scramble a file, give\n"
    "--in FILE (or < FILE). A TEXT or LINE of \"-\" means standard input.\n"
    "Key numbers are signed 64-bit decimal integers; negative ones need no \"--\".\n"
    "Exit status: 0 on success, 1 when a file or stream cannot be opened, read or written,\n"
    "2 on bad input.\n";

constexpr std::string_view kEncryptHelp =
    "Usage: kalvex-cli encrypt [--keys K1 K2] [--in FILE] [--out FILE] [--] [TEXT]\n"
    "Scrambles TEXT, or all of standard input (or FILE) as raw bytes when TEXT is absent or\n"
    "\"-\" (a trailing newline and zero bytes included), and prints the combined line\n"
    "\"K1 K2 CIPHERTEXT\" and a newline. Without --keys, key one is the current time in\n"
    "seconds and key two a fresh random number from 0 to 32767. TEXT is scrambled as text even\n"
    "when a file has that name (a note on standard error then says so): use --in for the\n"
    "file. With --out, the line goes to FILE, replaced only if the command succeeds.\n"
    "\n"
    "Examples:\n"
    "  $ kalvex-cli encrypt --keys 1700000000 12345 hello\n"
    "  1700000000 12345 GQghAx4=\n"
    "  $ kalvex-cli encrypt --in notes.txt --out notes.kvx\n";

constexpr std::string_view kDecryptHelp =
    "Usage: kalvex-cli decrypt [--in FILE] [--out FILE] [--] [LINE]\n"
    "       kalvex-cli decrypt --keys K1 K2 [--in FILE] [--out FILE] [--] [CIPHERTEXT]\n"
    "Unscrambles a combined line \"K1 K2 CIPHERTEXT\" (LINE, or standard input or FILE when\n"
    "LINE is absent or \"-\"), or with --keys a ciphertext alone (spaces and line breaks in it\n"
    "are skipped), and writes the plaintext bytes exactly as they are: no newline is added. A\n"
    "ciphertext with bytes outside Base64 is decoded all the same, with a warning. With --out,\n"
    "the plaintext goes to FILE, replaced only if the command succeeds. No plaintext is final\n"
    "before the ciphertext ends: past 16 MiB, plaintext from a pipe waits in an unnamed\n"
    "temporary file in $TMPDIR (or /tmp), and a file is read twice.\n"
    "\n"
    "Examples:\n"
    "  $ kalvex-cli decrypt '1700000000 12345 GQghAx4='\n"
    "  hello\n"
    "  $ kalvex-cli decrypt --in notes.kvx --out notes.txt\n";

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
    return kGeneralHelp;
}

std::string VersionText() { return std::string("kalvex-cli ") + KALVEX_VERSION + "\n"; }

}  // namespace kalvex::cli
