// SPDX-License-Identifier: MIT
// The command line of kalvex-cli, checked and turned into one command.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cipher/cipher.h"
#include "cli/errors.h"
#include "codepage/encoding.h"

namespace kalvex::cli {

// What runs: one of the commands, or the version that "--version" before any command asks for.
// The names, forms and options of the commands are in the option table.
enum class CommandId : std::uint8_t { kEncrypt, kDecrypt, kKeyStream, kEncodings, kHelp, kVersion };

struct Command {
    CommandId id = CommandId::kHelp;
    std::optional<CommandId> helpTopic;       // help: a command's own help; absent: the general one
    std::optional<KeyNumbers> keys;           // given with --keys, or keystream's two numbers
    std::optional<std::string_view> text;     // the TEXT/LINE/CIPHERTEXT argument; absent: stdin
    bool textAfterDashes = false;             // TEXT came after "--": meant as text, whatever it is
    std::optional<std::string_view> inPath;   // --in FILE ("-": standard input)
    std::optional<std::string_view> outPath;  // --out FILE ("-": standard output)
    // --encoding NAME: the text's bytes are in this encoding, not UTF-8 (absent: bytes as they
    // are).
    std::optional<codepage::Encoding> encoding;
    // decrypt --encoding auto: the plaintext is read in the code page it was most likely
    // written in, as the window reads it.
    bool detectEncoding = false;
    // decrypt --verbose: says on standard error which encoding the plaintext was read in.
    bool verbose = false;
};

// Throws UsageError. No arguments at all is an error too (the caller shows the usage).
Command ParseArgs(std::span<const std::string_view> args);

// The whole argument must be a signed 64-bit decimal integer. Throws UsageError otherwise.
std::int64_t ParseKeyNumberArg(std::string_view arg);

// An argument as it may appear inside a one-line message: quoted elsewhere, so control bytes are
// escaped and a very long argument is shortened.
std::string ShowArg(std::string_view arg);

}  // namespace kalvex::cli
