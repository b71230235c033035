// SPDX-License-Identifier: MIT
// A fresh folder under /tmp for one test, removed with everything in it when the test is done.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace kalvex::test {

class TempFolder {
  public:
    // `name` shows in the folder's name, for whoever finds one left after a crash.
    explicit TempFolder(const std::string& name) {
        std::string pattern = "/tmp/kalvex-" + name + "-XXXXXX";
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

}  // namespace kalvex::test
