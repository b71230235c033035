// SPDX-License-Identifier: MIT
#include "cli/stream_decrypt.h"

#include <sys/mman.h>

#include <new>
#include <span>

#include "cipher/cipher.h"
#include "cipher/key_stream.h"

namespace kalvex::cli {

namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

void AdviseHugePages(char* p, std::size_t n) {
#ifdef MADV_HUGEPAGE
    // Only a hint: without transparent huge pages the buffer still works with small ones.
    ::madvise(p, n, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

}  // namespace

PlainBuffer::~PlainBuffer() {
    if (data_ != nullptr) {
        ::munmap(data_, capacity_);
    }
}

void PlainBuffer::Reserve(std::size_t n) {
    if (n <= capacity_) {
        return;
    }
    std::size_t grown = capacity_ == 0 ? kHugePage : capacity_;
    while (grown < n) {
        grown *= 2;
    }
    void* p = data_ == nullptr ? ::mmap(nullptr, grown, PROT_READ | PROT_WRITE,
                                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                               : ::mremap(data_, capacity_, grown, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    data_ = static_cast<char*>(p);
    capacity_ = grown;
    AdviseHugePages(data_, capacity_);
}

StreamDecrypter::StreamDecrypter(std::int64_t keyOne, std::int64_t keyTwo)
    : keyStream_(MakeKeyStream(keyOne, keyTwo)) {}

void StreamDecrypter::Feed(std::string_view piece) {
    buffer_.Reserve(length_ + Base64DecodeRoom(piece.size()));
    state_.sawInvalid = false;
    const std::size_t newLength = Base64DecodeContinue(state_, piece, buffer_.data(), length_);
    // An invalid byte in this piece restarts the plaintext at 0, so all of it is new.
    const std::size_t from = state_.sawInvalid ? 0 : length_;
    XorWithKeyStreamInPlace(std::span<char>(buffer_.data() + from, newLength - from), keyStream_,
                            from);
    sawInvalid_ = sawInvalid_ || state_.sawInvalid;
    length_ = newLength;
}

}  // namespace kalvex::cli
