// SPDX-License-Identifier: MIT
// The key alphabet and the key stream made from two key numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvex {

// The 70 key characters in their fixed order. Every ciphertext ever made depends on this order:
// it must never change.
inline constexpr std::string_view kKeyAlphabetChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*";

// Fixed forever for the same reason as the alphabet.
inline constexpr std::uint64_t kKeyMultiplier = 73856093;

// The key alphabet as start-up builds it: MakeKeyStream writes the key stream in it (in
// kKeyAlphabetChars, the same characters, before then, so no key stream depends on whether it was
// built). Empty until BuildKeyAlphabet runs; read-only afterwards.
extern std::vector<char> g_keyAlphabet;

// The cipher's start-up, run once by each program's main before anything is encrypted: fills
// g_keyAlphabet and seeds the key-two generator from the clock, so that fresh keys differ from
// one run of a program to the next.
void BuildKeyAlphabet();

// Seeds the key-two generator (BuildKeyAlphabet does this from the clock; tests seed it directly).
void SeedKeyTwoGenerator(std::uint32_t seed);

// Next value of the key-two generator, 0 to 32767.
std::int64_t NextKeyTwo();

// keyOne * keyTwo * keyTwo * kKeyMultiplier (wrapping to 64 bits, read unsigned) written in
// base 70, least significant digit first, one alphabet character per digit. 0 to 11 bytes.
std::string MakeKeyStream(std::int64_t keyOne, std::int64_t keyTwo);

}  // namespace kalvex
