// A small streaming JSON writer: one compact document per listing. Text is
// written byte for byte (in the locale's codeset, UTF-8 in a UTF-8 locale);
// quotes, backslashes and control characters are escaped.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace ruxcli {

class JsonWriter {
 public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);
    void String(std::string_view text);
    void Number(int64_t value);
    void Bool(bool value);
    void Null();

    void Field(std::string_view key, std::string_view text) {
        Key(key);
        String(text);
    }
    void Field(std::string_view key, const char* text) { Field(key, std::string_view(text)); }
    void Field(std::string_view key, int64_t value) {
        Key(key);
        Number(value);
    }
    void Field(std::string_view key, bool value) {
        Key(key);
        Bool(value);
    }

 private:
    void BeforeValue();
    void WriteQuoted(std::string_view text);

    std::ostream& out_;
    std::vector<bool> first_;  // per open object or array: nothing written in it yet
    bool afterKey_ = false;
};

}  // namespace ruxcli
