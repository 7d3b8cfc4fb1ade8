/*
 * Streams JSON straight to the output, keeping just enough state to place commas: one flag per
 * open container and one for a key awaiting its value. Callers must pair each Begin with its End
 * and follow each Key with one value, since nesting is not checked.
 */
#include "json_writer.h"

#include <cstdio>

namespace ruxcli {

// In an object, the comma goes before the key, and the value after it adds none: two fields give
// {"a":1,"b":2}.
void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ << ',';
        first_.back() = false;
    }
}

void JsonWriter::BeginObject() {
    BeforeValue();
    out_ << '{';
    first_.push_back(true);
}

void JsonWriter::EndObject() {
    out_ << '}';
    first_.pop_back();
    // The outermost container has closed, so the document ends with a line break.
    if (first_.empty()) out_ << '\n';
}

void JsonWriter::BeginArray() {
    BeforeValue();
    out_ << '[';
    first_.push_back(true);
}

void JsonWriter::EndArray() {
    out_ << ']';
    first_.pop_back();
    if (first_.empty()) out_ << '\n';
}

void JsonWriter::Key(std::string_view key) {
    BeforeValue();
    WriteQuoted(key);
    out_ << ':';
    afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
    BeforeValue();
    WriteQuoted(text);
}

void JsonWriter::WriteQuoted(std::string_view text) {
    out_ << '"';
    for (const char c : text) {
        // A signed char would make UTF-8 bytes negative, and so below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out_ << '\\' << c;
        } else if (c == '\n') {
            out_ << "\\n";
        } else if (c == '\r') {
            out_ << "\\r";
        } else if (c == '\t') {
            out_ << "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out_ << escaped;
        } else {
            out_ << c;
        }
    }
    out_ << '"';
}

void JsonWriter::Number(int64_t value) {
    BeforeValue();
    out_ << value;
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ << (value ? "true" : "false");
}

void JsonWriter::Null() {
    BeforeValue();
    out_ << "null";
}

}  // namespace ruxcli
