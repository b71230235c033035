// SPDX-License-Identifier: MIT
#include "textbytes/plain_bytes.h"

#include "bytes_mirror.h"
#include "code_page_writer.h"
#include "utf8_writer.h"

namespace kalvex::textbytes {
namespace {

// Turns a text into bytes through a mirror kept between calls. Update hands it the text with the
// edits logged since the last call, and builds a new mirror, with a writer to suit, when the
// encoding differs; Lost reads from that same mirror.
std::unique_ptr<CharacterWriter> WriterFor(const codepage::Encoding& encoding) {
    if (encoding == codepage::Utf8Encoding()) return std::make_unique<Utf8Writer>();
    return std::make_unique<CodePageWriter>(encoding);
}

}  // namespace

PlainBytes::PlainBytes() = default;
PlainBytes::~PlainBytes() = default;
PlainBytes::PlainBytes(PlainBytes&&) noexcept = default;
PlainBytes& PlainBytes::operator=(PlainBytes&&) noexcept = default;

std::string_view PlainBytes::Update(const QString& text, const codepage::Encoding& encoding) {
    // Take also restarts the log at this size, so call it once per Update. It gives nothing if the
    // logged edits do not lead to this size.
    const std::optional<TextChange> change = m_edits.Take(text.size());
    if (m_encoding != encoding) {
        m_mirror.reset();  // the bytes of a long text in the old encoding are not needed meanwhile
        m_mirror = std::make_unique<BytesMirror>(WriterFor(encoding));
        m_encoding = encoding;
    }
    return m_mirror->Update(text, change);
}

const std::vector<LostCharacter>& PlainBytes::Lost() const {
    // Gives the returned reference something lasting to point to before a mirror exists.
    static const std::vector<LostCharacter> kNone;
    return m_mirror ? m_mirror->Lost() : kNone;
}

}  // namespace kalvex::textbytes
