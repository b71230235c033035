#include "cli/help.h"

#include "kalvex_version.h"

namespace kalvex::cli {

namespace {

constexpr std::string_view kGeneralHelp =
    "Usage: kalvex-cli COMMAND [ARGUMENTS]\n"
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
    "Options:\n"
    "  --help      show help (after a command: that command's help)\n"
    "  --version   show the version\n"
    "  --          end of options, so that a TEXT may start with \"-\"\n"
    "\n"
    "Key numbers are signed 64-bit decimal integers; negative ones need no \"--\".\n"
    "Exit status: 0 on success, 1 on a read or write failure, 2 on bad input.\n";

constexpr std::string_view kEncryptHelp =
    "Usage: kalvex-cli encrypt [--keys K1 K2] [--] [TEXT]\n"
    "Scrambles TEXT, or all of standard input as raw bytes when TEXT is absent (a trailing\n"
    "newline and zero bytes included), and prints the combined line \"K1 K2 CIPHERTEXT\" and a\n"
    "newline. Without --keys, key one is the current time in seconds and key two a fresh random\n"
    "number from 0 to 32767.\n"
    "\n"
    "Example:\n"
    "  $ kalvex-cli encrypt --keys 1700000000 12345 hello\n"
    "  1700000000 12345 GQghAx4=\n";

constexpr std::string_view kDecryptHelp =
    "Usage: kalvex-cli decrypt [LINE]\n"
    "       kalvex-cli decrypt --keys K1 K2 [--] [CIPHERTEXT]\n"
    "Unscrambles a combined line \"K1 K2 CIPHERTEXT\" (LINE, or standard input), or with --keys a\n"
    "ciphertext alone (spaces and line breaks in it are skipped), and writes the plaintext bytes\n"
    "exactly as they are: no newline is added. A ciphertext with bytes outside Base64 is decoded\n"
    "all the same, with a warning.\n"
    "\n"
    "Example:\n"
    "  $ kalvex-cli decrypt '1700000000 12345 GQghAx4='\n"
    "  hello\n";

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
