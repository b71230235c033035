// SPDX-License-Identifier: MIT
// Which code page a text's bytes were written in, when nobody says: the reading both front ends
// give decoded bytes under "auto".
//
// The evidence, weighed in this order:
// - Every encoding KnownEncodings() offers is a candidate, whatever the reader's locale; only one
//   that reads all of the bytes without error stays one.
// - Valid UTF-8 (beyond ASCII) of three characters or more is UTF-8, unless it reads as no text
//   (an accent on no letter, a C1 control). Shorter valid UTF-8 is UTF-8 unless reading it in the
//   reader's own code page gives a clearly more plausible text (GBK 谢谢, D0 BB D0 BB, is also
//   UTF-8 "лл").
// - Each candidate's reading is scored as text a person would type: common characters of one
//   script and, for Latin letters, of one language, in the shapes that script takes
//   (plausibility.h). This is what decides short texts.
// - A statistical detector (uchardet) adds its vote, worth more as the text grows: where its
//   answer reads about as well as the likeliest, it is taken.
// - The reader's code page is the likeliest sender's (peers tend to share a language): a prior,
//   not a gate. Then GBK, the most used code page of all, when the evidence is even.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "codepage/encoding.h"

namespace kalvex::codepage {

namespace detail {
class Detection;
}

class EncodingDetector {
  public:
    // `readerEncoding`: the code page of the reader's language (EncodingForLocale).
    explicit EncodingDetector(const Encoding& readerEncoding);
    EncodingDetector(EncodingDetector&&) noexcept;
    EncodingDetector& operator=(EncodingDetector&&) noexcept;
    ~EncodingDetector();

    // The bytes, in pieces cut anywhere. Each multi-byte candidate reads them as they come, for
    // as long as it can.
    void Feed(std::string_view bytes);
    // The likeliest encoding of everything fed; empty when no encoding reads it without error.
    // Bytes that are all ASCII read the same in every candidate: they give UTF-8.
    std::optional<Encoding> Finish();

  private:
    std::unique_ptr<detail::Detection> m_impl;
};

struct DetectedText {
    Encoding encoding;
    std::string text;  // the bytes read in it, as UTF-8
};

// The same for bytes held whole, and the text they read as. Only the likeliest candidates read
// all of the bytes: a 1 MiB text takes a few milliseconds.
std::optional<DetectedText> ReadDetected(std::string_view bytes, const Encoding& readerEncoding);

std::optional<Encoding> DetectEncoding(std::string_view bytes, const Encoding& readerEncoding);

// The known encoding that holds what uchardet names a charset ("ISO-8859-2": Windows-1250), read
// case-insensitively; empty for a charset none holds.
std::optional<Encoding> EncodingForDetectorName(std::string_view charset);

}  // namespace kalvex::codepage
