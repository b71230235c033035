// SPDX-License-Identifier: MIT
// Byte streams held in strings, standing in for the process's descriptors when kalvex-cli runs
// in-process: input given whole (as a pipe or as a regular file), output kept.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/io.h"

namespace kalvex::cli {

class StringInput : public Input {
  public:
    enum class Kind { kStream, kRereadable };

    // `maxRead` caps each Read (and ReadAt), to imitate pipes that hand over data in small
    // pieces; a kRereadable input stands in for a regular file.
    explicit StringInput(std::string data, std::size_t maxRead = static_cast<std::size_t>(-1),
                         Kind kind = Kind::kStream)
        : m_data(std::move(data)), m_maxRead(maxRead), m_kind(kind) {}

    std::size_t Read(char* buf, std::size_t n) override {
        const std::size_t got = ReadAt(m_pos, buf, n);
        m_pos += got;
        return got;
    }

    std::optional<std::uint64_t> RereadableSize() override {
        if (m_kind == Kind::kStream) return std::nullopt;
        return m_data.size();
    }

    std::size_t ReadAt(std::uint64_t offset, char* buf, std::size_t n) override {
        const std::size_t from = std::min<std::uint64_t>(offset, m_data.size());
        const std::size_t take = std::min({n, m_maxRead, m_data.size() - from});
        std::memcpy(buf, m_data.data() + from, take);
        return take;
    }

  private:
    std::string m_data;
    std::size_t m_pos = 0;
    std::size_t m_maxRead;
    Kind m_kind;
};

class StringOutput : public Output {
  public:
    void Write(std::string_view bytes) override { m_data += bytes; }
    const std::string& Str() const { return m_data; }

  private:
    std::string m_data;
};

}  // namespace kalvex::cli
