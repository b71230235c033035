// SPDX-License-Identifier: MIT
// Settings of the locale variables and the reader's code page each one gives, shared by the
// tests of both front ends so that they are held to the same rule.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct LocaleVariables {
    const char* name;  // what the row shows
    // Each variable the row sets; every other one of kLocaleVariableNames is unset.
    std::vector<std::pair<const char*, const char*>> set;
    int codePage;  // the reader's code page they give
};

inline constexpr const char* kLocaleVariableNames[] = {"LC_ALL", "LC_CTYPE", "LANG", "LC_MESSAGES",
                                                       "LANGUAGE"};

inline const std::vector<LocaleVariables>& LocaleVariableCases() {
    static const std::vector<LocaleVariables> cases = {
        {"none set: the C locale", {}, 936},
        {"LANG alone", {{"LANG", "ru_RU.UTF-8"}}, 1251},
        {"LC_CTYPE over LANG", {{"LC_CTYPE", "ja_JP.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, 932},
        {"LC_ALL over both",
         {{"LC_ALL", "ko_KR.UTF-8"}, {"LC_CTYPE", "ja_JP.UTF-8"}, {"LANG", "zh_CN.UTF-8"}},
         949},
        {"an empty one is unset",
         {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "pl_PL.UTF-8"}},
         1250},
        {"LC_ALL=C is the C locale", {{"LC_ALL", "C"}, {"LANG", "ru_RU.UTF-8"}}, 936},
        // The language of messages is not the reader's code page.
        {"LC_MESSAGES does not count",
         {{"LC_MESSAGES", "zh_TW.UTF-8"}, {"LANG", "en_US.UTF-8"}},
         1252},
        {"LANGUAGE does not count", {{"LANGUAGE", "zh_TW:zh"}, {"LC_CTYPE", "el_GR.UTF-8"}}, 1253},
    };
    return cases;
}

// Sets the row's variables for the life of the object and puts the old values back after.
class ScopedLocaleVariables {
  public:
    explicit ScopedLocaleVariables(const LocaleVariables& row) {
        for (const char* name : kLocaleVariableNames) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::unsetenv(name);
        }
        for (const auto& [name, value] : row.set) ::setenv(name, value, 1);
    }
    ~ScopedLocaleVariables() {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    ScopedLocaleVariables(const ScopedLocaleVariables&) = delete;
    ScopedLocaleVariables& operator=(const ScopedLocaleVariables&) = delete;

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};
