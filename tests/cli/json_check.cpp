/*
 * Checks a text in one recursive-descent pass that builds no values and only answers yes or no.
 * IsJsonDocument makes a parser for the text, and Document reads one value and demands that
 * nothing but blanks follows it. Value picks a reader by the next character, and Object and Array
 * call back into Value for what they hold. The readers share one position that is not wound back
 * on failure, so a value that fails ends the whole check.
 */
#include "cli/json_check.h"

#include <cctype>

namespace ruxel::test {

namespace {

// Keeps a view, not a copy, so the text must outlive the parser. The position never passes the end
// of the text.
class JsonParser {
 public:
    explicit JsonParser(std::string_view text) : text_(text) {}

    bool Document() {
        if (!Value()) return false;
        Blanks();
        return pos_ == text_.size();
    }

 private:
    void Blanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\t')) {
            ++pos_;
        }
    }
    bool Take(char c) {
        Blanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Compares only as many characters as the word has: for "truex" it accepts "true", and
    // Document then fails on the "x" left over.
    bool Word(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }
    bool String() {
        if (!Take('"')) return false;
        while (pos_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"') return true;
            // A raw control character, such as an unescaped line break, ends the check. The
            // unsigned cast above keeps bytes from 0x80 up out of this range.
            if (c < 0x20) return false;
            if (c != '\\') continue;
            if (pos_ >= text_.size()) return false;
            const char e = text_[pos_++];
            if (e == 'u') {
                for (int i = 0; i < 4; ++i) {
                    if (pos_ >= text_.size() ||
                        !std::isxdigit(static_cast<unsigned char>(text_[pos_++]))) {
                        return false;
                    }
                }
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }
    bool Number() {
        const size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        const size_t digits = pos_;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        if (pos_ == digits) return false;
        // In "01" the digit run starts with 0 and is two long, so it is refused; "0", "-0" and
        // "0.5" have a run of one and go on.
        if (text_[digits] == '0' && pos_ - digits > 1) return false;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            const size_t fraction = ++pos_;
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
                ++pos_;
            }
            if (pos_ == fraction) return false;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            const size_t exponent = pos_;
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
                ++pos_;
            }
            if (pos_ == exponent) return false;
        }
        return pos_ > start;
    }
    bool Value() {
        Blanks();
        if (pos_ >= text_.size()) return false;
        switch (text_[pos_]) {
            case '{':
                return Object();
            case '[':
                return Array();
            case '"':
                return String();
            case 't':
                return Word("true");
            case 'f':
                return Word("false");
            case 'n':
                return Word("null");
            default:
                return Number();
        }
    }
    bool Object() {
        Take('{');
        // The empty object is settled here because the loop demands a member after each comma, so
        // {"a":1,} fails in String.
        if (Take('}')) return true;
        do {
            if (!String() || !Take(':') || !Value()) return false;
        } while (Take(','));
        return Take('}');
    }
    bool Array() {
        Take('[');
        if (Take(']')) return true;
        do {
            if (!Value()) return false;
        } while (Take(','));
        return Take(']');
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

bool IsJsonDocument(std::string_view text) { return JsonParser(text).Document(); }

}  // namespace ruxel::test
