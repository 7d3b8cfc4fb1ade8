#include "card_reader.h"

#include <string>

#include "content_line.h"
#include "text_codec.h"

namespace vcarddir {

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i]) return false;
    }
    return true;
}

// Whether the name and parameters of a line ask for quoted-printable.
bool IsQuotedPrintable(std::string_view line) {
    const std::size_t colon = line.find(':');
    const std::string_view head = line.substr(0, colon);
    static constexpr std::string_view kWord = "QUOTED-PRINTABLE";
    if (head.size() < kWord.size()) return false;
    for (std::size_t i = 0; i + kWord.size() <= head.size(); ++i) {
        if (SameLetters(head.substr(i, kWord.size()), kWord)) return true;
    }
    return false;
}

// Room for the properties of a typical card, taken at once rather than by
// doubling.
constexpr std::size_t kTypicalProperties = 24;

class CardBuilder {
 public:
    CardBuilder(std::vector<Card>& out, std::size_t maxCards) : out_(out), maxCards_(maxCards) {}

    int version() const { return inCard_ ? card_.version : 30; }
    // Whether a card beyond the last one taken has begun.
    bool full() const { return full_; }

    void Line(std::string_view line) {
        ContentLine& split = split_;
        if (!SplitContentLine(line, version(), split)) return;
        if (split.name == "BEGIN" && SameLetters(split.value, "VCARD")) {
            if (inCard_ && lastName_ == "AGENT") {
                ++nested_;
                return;
            }
            if (nested_ == 0) Finish();
            if (out_.size() >= maxCards_) {
                full_ = true;
                return;
            }
            inCard_ = true;
            card_ = Card{};
            card_.properties.reserve(kTypicalProperties);
            lastName_.clear();
            return;
        }
        if (!inCard_) return;
        if (split.name == "END" && SameLetters(split.value, "VCARD")) {
            if (nested_ > 0) {
                --nested_;
            } else {
                Finish();
            }
            return;
        }
        if (nested_ > 0) return;
        lastName_ = split.name;
        if (split.name == "VERSION") {
            const std::string_view v = split.value;
            if (v.substr(0, 1) == "2")
                card_.version = 21;
            else if (v.substr(0, 1) == "4")
                card_.version = 40;
            else
                card_.version = 30;
            return;
        }
        card_.properties.push_back(DecodeProperty(split, card_.version));
    }

    void Finish() {
        // A card far smaller than the room reserved for it gives the rest
        // back, so that a file of tiny cards costs memory in proportion.
        auto& properties = card_.properties;
        if (properties.capacity() > 2 * properties.size() + 4) properties.shrink_to_fit();
        if (inCard_) out_.push_back(std::move(card_));
        inCard_ = false;
        nested_ = 0;
        card_ = Card{};
    }

 private:
    std::vector<Card>& out_;
    const std::size_t maxCards_;
    bool full_ = false;
    Card card_;
    bool inCard_ = false;
    int nested_ = 0;
    std::string lastName_;
    ContentLine split_;  // reused from line to line, keeping its buffers
};

// The end of the physical line that starts at pos: the first CR or LF.
std::size_t LineEnd(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') ++pos;
    return pos;
}

}  // namespace

std::vector<Card> ReadCards(std::string_view fileBytes, std::size_t maxCards, bool* more) {
    std::string converted;
    const std::string_view text = FileTextAsUtf8(fileBytes, converted);
    std::vector<Card> cards;
    CardBuilder builder(cards, maxCards);
    std::string logical;
    bool haveLine = false;
    bool quotedPrintable = false;
    std::size_t pos = 0;
    while (pos < text.size() && !builder.full()) {
        const std::size_t end = LineEnd(text, pos);
        const std::string_view physical = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') {
            ++pos;
            if (pos < text.size() && text[pos] == '\n') ++pos;
        } else if (pos < text.size()) {
            ++pos;  // LF
        }

        if (haveLine && quotedPrintable && !logical.empty() && logical.back() == '=') {
            logical.pop_back();  // a soft line break
            logical.append(physical);
            continue;
        }
        if (haveLine && !physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
            // 2.1 keeps the blank that the fold was made at; 3.0 and 4.0
            // drop it.
            logical.append(builder.version() == 21 ? physical : physical.substr(1));
            continue;
        }
        if (haveLine) builder.Line(logical);
        logical.assign(physical);
        haveLine = !physical.empty();
        quotedPrintable = haveLine && IsQuotedPrintable(logical);
    }
    if (haveLine && !builder.full()) builder.Line(logical);
    builder.Finish();
    if (more != nullptr) *more = builder.full();
    return cards;
}

}  // namespace vcarddir
