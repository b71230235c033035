// SPDX-License-Identifier: MIT
// The fast Base64 codec against the byte-at-a-time reference, at every level this CPU runs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cipher/base64.h"
#include "cipher/base64_fast.h"
#include "cipher/cipher.h"
#include "cipher/cpu_features.h"
#include "cipher/testing/base64_checks.h"
#include "cipher/testing/base64_plain.h"

namespace kalvex {
namespace {

// Feeds random, wrapped and damaged texts to the codec and compares each result with a plain one.
// The decoding tests all go through ExpectDecodesLikePlain, which checks whole and piecewise
// decoding and the byte scans on the same text; encoding has its own test. The suite is
// instantiated once for each supported level, and a separate test covers the cap on the level.
// Failure messages show texts through Printable, which escapes what is not printable ASCII and
// cuts after 120 bytes.
std::string Printable(const std::string& s) {
    std::string out;
    for (const unsigned char c : s.substr(0, 120)) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return s.size() > 120 ? out + "... (" + std::to_string(s.size()) + " bytes)" : out;
}

class Base64Fast : public testing::TestWithParam<SimdLevel> {
  protected:
    SimdLevel Level() const { return GetParam(); }

    // The whole-text decoder, the same text fed in random pieces, and the invalid-byte check
    // must all agree with the reference.
    void ExpectDecodesLikePlain(const std::string& text) {
        const std::string expected = Base64DecodePlain(text);
        // A failed ASSERT returns from this helper only, so the calling test goes on with its next
        // text.
        ASSERT_EQ(Base64DecodeAt(Level(), text), expected) << "text: " << Printable(text);

        // One buffer with room for the whole text serves all the pieces; the state and the running
        // length carry the decoding from one piece to the next.
        std::string out(Base64DecodeRoom(text.size()), '\0');
        Base64DecodeState state;
        std::size_t length = 0;
        for (std::size_t pos = 0; pos < text.size();) {
            // A piece is 0 to 69 characters long, so empty pieces and cuts inside a group of four
            // both occur.
            const std::size_t piece = std::min<std::size_t>(m_rng() % 70, text.size() - pos);
            // The returned length is the total so far, not the size of this piece, so it is
            // assigned and not added.
            length = Base64DecodeContinue(state, std::string_view(text).substr(pos, piece),
                                          out.data(), length, Level());
            pos += piece;
        }
        out.resize(length);
        ASSERT_EQ(out, expected) << "in pieces, text: " << Printable(text);

        bool plainInvalid = false;
        std::size_t plainLast = std::string::npos;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Without the unsigned cast, a byte such as 0x80 could become a negative index.
            if (kBase64DecodeTable[static_cast<unsigned char>(text[i])] == B64_INVALID) {
                plainInvalid = true;
                plainLast = i;
            }
        }
        ASSERT_EQ(HasInvalidBase64BytesAt(Level(), text), plainInvalid) << Printable(text);
        ASSERT_EQ(LastInvalidBase64ByteAt(Level(), text), plainLast) << Printable(text);
        // Without white space the expected position is the text's size, whereas the last invalid
        // byte is npos when there is none.
        std::size_t firstSpace = 0;
        while (firstSpace < text.size() && !IsScanSpace(text[firstSpace])) {
            ++firstSpace;
        }
        ASSERT_EQ(FirstScanSpaceAt(Level(), text), firstSpace) << Printable(text);
        ASSERT_EQ(state.sawInvalid, plainInvalid) << Printable(text);
    }

    std::string RandomBytes(std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s) {
            c = static_cast<char>(m_rng());
        }
        return s;
    }

    // Mostly alphabet characters, with skip bytes, "=" and invalid bytes at the given odds.
    std::string RandomText(std::size_t n, unsigned specialPerMille) {
        // The explicit length 10 leaves out the literal's terminator; the NUL added after it is a
        // special byte in its own right, which makes 11.
        static const std::string kSpecials = std::string("\n\r =\t-_.\x80\xff", 10) + '\0';
        std::string s(n, 'A');
        for (char& c : s) {
            // Odds of 0 give alphabet characters only and 1000 gives special bytes only, because
            // the remainder is at most 999.
            c = m_rng() % 1000 < specialPerMille ? kSpecials[m_rng() % kSpecials.size()]
                                                 : kBase64Alphabet[m_rng() % 64];
        }
        return s;
    }

    // The seed is fixed and each test gets a new fixture, so a failing text comes up again on the
    // next run, whichever tests run before it.
    std::mt19937 m_rng{20261215};
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique,
// so SimdLevelName has to keep to that.
INSTANTIATE_TEST_SUITE_P(AllLevels, Base64Fast, testing::ValuesIn(SupportedSimdLevels()),
                         [](const auto& info) { return std::string(SimdLevelName(info.param)); });

TEST_P(Base64Fast, EncodesLikePlainAtEveryLengthAndInPieces) {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n) {
        lengths.push_back(n);
    }
    for (const std::size_t n : {1023, 1024, 1025, 4096 + 7, 100000}) {
        lengths.push_back(n);
    }
    for (const std::size_t n : lengths) {
        const std::string bytes = RandomBytes(n);
        const std::string expected = Base64EncodePlain(bytes);
        ASSERT_EQ(Base64EncodeAt(Level(), bytes), expected) << "length " << n;

        // Pieces whose lengths are multiples of 3 join up to the whole text.
        std::string joined;
        for (std::size_t pos = 0; pos < n;) {
            // Only the last piece can be cut to a length that is not a multiple of 3, so padding
            // appears only at the end. With n = 200 and pos = 198, a nonzero draw leaves 2 bytes,
            // which become three characters and one "=".
            const std::size_t piece = std::min<std::size_t>(3 * (m_rng() % 40), n - pos);
            std::string part(Base64EncodedSize(piece), '\0');
            Base64EncodeTo(std::string_view(bytes).substr(pos, piece), part.data(), Level());
            joined += part;
            pos += piece;
        }
        ASSERT_EQ(joined, expected) << "in pieces, length " << n;
    }
}

TEST_P(Base64Fast, DecodesValidTextOfEveryLength) {
    for (std::size_t n = 0; n <= 200; ++n) {
        const std::string text = Base64EncodePlain(RandomBytes(n));
        ExpectDecodesLikePlain(text);
        // A text of 4k characters is cut to 2k + 1, an odd number, so the cut never falls between
        // groups; the empty text stays empty.
        ExpectDecodesLikePlain(text.substr(0, text.size() / 2 + 1));  // incomplete last group
    }
    ExpectDecodesLikePlain(Base64EncodePlain(RandomBytes(300000)));
}

TEST_P(Base64Fast, DecodesRandomTextWithSpecialBytes) {
    for (const unsigned perMille : {0u, 2u, 20u, 200u, 1000u}) {
        for (std::size_t n = 0; n <= 200; ++n) {
            ExpectDecodesLikePlain(RandomText(n, perMille));
        }
        for (int i = 0; i < 20; ++i) {
            ExpectDecodesLikePlain(RandomText(1000 + m_rng() % 5000, perMille));
        }
    }
}

// One special byte at every position of a text long enough to span several vector blocks:
// skip bytes move the group boundaries, "=" lowers pad for the rest, invalid bytes empty the
// output (also just before the end).
TEST_P(Base64Fast, DecodesOneSpecialByteAtEveryPosition) {
    // 150 bytes encode to exactly 200 characters without padding, so any "=" in these texts is the
    // one put there.
    const std::string base = Base64EncodePlain(RandomBytes(150));
    for (const char special : {'\n', ' ', '=', '\t', '\f', '\0', '\x80', '*'}) {
        // The last position appends the byte and has nothing to replace. Inserting makes the text
        // 201 characters long, while replacing keeps it at 200 and loses a character of the
        // alphabet.
        for (std::size_t pos = 0; pos <= base.size(); ++pos) {
            std::string inserted = base;
            inserted.insert(pos, 1, special);
            ExpectDecodesLikePlain(inserted);
            if (pos < base.size()) {
                std::string replaced = base;
                replaced[pos] = special;
                ExpectDecodesLikePlain(replaced);
            }
        }
    }
}

TEST_P(Base64Fast, DecodesWrappedTextAndPaddingInTheMiddle) {
    const std::string text = Base64EncodePlain(RandomBytes(20000));
    // Lines of 64 and 76 characters break between groups of four; 75 and 77 make the breaks fall
    // inside groups, at a place that shifts from line to line.
    for (const std::size_t width : {64, 75, 76, 77}) {
        for (const std::string eol : {"\n", "\r\n"}) {
            std::string wrapped;
            for (std::size_t pos = 0; pos < text.size(); pos += width) {
                wrapped += text.substr(pos, width) + eol;
            }
            ExpectDecodesLikePlain(wrapped);
        }
    }
    // A group with "=", "==" or "====" early: every later group keeps fewer bytes.
    for (const std::string group : {"QQ==", "QUE=", "====", "=A=A"}) {
        // 400 is a multiple of 4, so the inserted group lines up with the groups around it.
        ExpectDecodesLikePlain(text.substr(0, 400) + group + text.substr(400));
        ExpectDecodesLikePlain(group + group + group + text);
    }
}

// The environment cap may only lower the detected level: raising it would run kernels the CPU
// lacks.
TEST(SimdLevelCap, LowersToANamedLevelAndNeverRaises) {
    struct Case {
        SimdLevel detected;
        const char* cap;
        SimdLevel expected;
    };
    // Names must match exactly: "SCALAR" and "sse2" leave the detected level alone, as does a null
    // cap. A cap above the detected level changes nothing either, so kSsse3 capped by "avx2" stays
    // kSsse3.
    const Case cases[] = {
        {SimdLevel::kAvx2, nullptr, SimdLevel::kAvx2},
        {SimdLevel::kAvx2, "scalar", SimdLevel::kScalar},
        {SimdLevel::kAvx512Vbmi, "ssse3", SimdLevel::kSsse3},
        {SimdLevel::kAvx2, "avx2", SimdLevel::kAvx2},
        {SimdLevel::kSsse3, "avx2", SimdLevel::kSsse3},
        {SimdLevel::kScalar, "avx512vbmi", SimdLevel::kScalar},
        {SimdLevel::kAvx2, "", SimdLevel::kAvx2},
        {SimdLevel::kAvx2, "SCALAR", SimdLevel::kAvx2},
        {SimdLevel::kAvx2, "sse2", SimdLevel::kAvx2},
    };
    for (const Case& c : cases) {
        // A null cap is printed as "(unset)", since streaming a null char pointer is undefined.
        EXPECT_EQ(CapSimdLevel(c.detected, c.cap), c.expected)
            << SimdLevelName(c.detected) << " capped by " << (c.cap ? c.cap : "(unset)");
    }
}

}  // namespace
}  // namespace kalvex
