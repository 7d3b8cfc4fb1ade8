// Environment variables changed for one test: each variable set or unset
// through the scope gets its old value (or its absence) back when the scope
// ends.
#pragma once

#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

namespace ruxel::test {

// setenv and unsetenv in the form the system's C library has them.
inline void SetEnv(const char* name, const char* value) {
#ifndef _WIN32
    ::setenv(name, value, 1);
#else
    ::_putenv_s(name, value);
#endif
}
inline void UnsetEnv(const char* name) {
#ifndef _WIN32
    ::unsetenv(name);
#else
    // An empty value removes the variable.
    ::_putenv_s(name, "");
#endif
}

class EnvScope {
 public:
    EnvScope() = default;
    ~EnvScope() {
        for (const auto& [name, old] : saved_) {
            if (old) {
                SetEnv(name.c_str(), old->c_str());
            } else {
                UnsetEnv(name.c_str());
            }
        }
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

    void Set(const std::string& name, const std::string& value) {
        Remember(name);
        SetEnv(name.c_str(), value.c_str());
    }
    // Sets the variable when value holds one, else unsets it.
    void Set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            Set(name, *value);
        } else {
            Unset(name);
        }
    }
    void Unset(const std::string& name) {
        Remember(name);
        UnsetEnv(name.c_str());
    }

 private:
    void Remember(const std::string& name) {
        if (saved_.count(name) != 0) return;
        const char* old = ::getenv(name.c_str());
        saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace ruxel::test
