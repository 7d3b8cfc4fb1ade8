#include "settings/ini_patch.h"

#include <unordered_map>

#include "common/text.h"
#include "settings/ini_syntax.h"

namespace ruxel {

namespace {

// A line of the work that stands for bytes of the file holds a NUL byte and
// the number of its run, with what it needs to read as the right kind of
// line around them: nothing for plain lines, "[...]" for whole sections,
// "...=" for lines that end with a key no change reaches, "key=..." for a
// key line and "[name]..." for a header that changes may reach. No other line of the work holds a
// NUL byte: the changes keep names and values only up to one, and the names they reach hold none.
constexpr char kMark = '\0';

// How much of the file the changes can reach. A change of a key touches at
// most one line and removes at most one, so of each key it names in a
// section, one occurrence more than its changes is ever the first one; the
// same holds for the occurrences of a section and its removals.
struct SectionReach {
    std::size_t occurrences = 1;
    std::unordered_map<std::string, std::size_t> keys;  // folded key name -> lines
};

std::unordered_map<std::string, SectionReach> ReachOf(const IniChanges& changes,
                                                      platform::CodePage cp) {
    std::unordered_map<std::string, SectionReach> reach;
    for (const IniChanges::Change& change : changes.List()) {
        SectionReach& section = reach[ini::Fold(ini::Trim(change.section), cp)];
        if (change.wholeSection) {
            ++section.occurrences;
        } else {
            auto [it, added] = section.keys.try_emplace(ini::Fold(ini::Trim(change.key), cp), 1);
            ++it->second;
        }
    }
    return reach;
}

}  // namespace

IniPatch::IniPatch(std::string_view bytes, const IniChanges& changes, platform::CodePage cp)
    : bytes_(bytes) {
    std::unordered_map<std::string, SectionReach> reach = ReachOf(changes, cp);
    std::string skeleton;
    bool normalized = true;

    // Where the scan stands: before the first header, in sections that no
    // change reaches, or in a section that one may.
    enum class Where { BeforeHeaders, Untouched, Touched } where = Where::BeforeHeaders;
    std::size_t regionBegin = 0;
    std::size_t runBegin = 0;
    std::size_t runKeyEnd = std::string_view::npos;  // end of the run's last key line
    std::unordered_map<std::string, std::size_t> keysLeft;

    const auto endRun = [&](std::size_t end) {
        if (runKeyEnd != std::string_view::npos) {
            // A key line that no change reaches, so that a new key goes after it.
            AddRun("", runBegin, runKeyEnd, skeleton, "=");
            if (runKeyEnd < end) AddRun("", runKeyEnd, end, skeleton);
        } else if (runBegin < end) {
            AddRun("", runBegin, end, skeleton);
        }
        runBegin = end;
        runKeyEnd = std::string_view::npos;
    };
    const auto endRegion = [&](std::size_t end) {
        switch (where) {
            case Where::BeforeHeaders:
                // No lookup reaches these lines: they are one plain run.
                if (end > 0) AddRun("", 0, end, skeleton);
                break;
            case Where::Untouched:
                AddRun("[", regionBegin, end, skeleton, "]");
                break;
            case Where::Touched:
                endRun(end);
                break;
        }
    };

    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const ini::LineAt line = ini::LineStartingAt(bytes, pos);
        if (!line.endsInCrLf) normalized = false;
        if (const auto name = ini::HeaderName(line.text, cp)) {
            const auto it = reach.find(ini::Fold(*name, cp));
            if (it != reach.end() && it->second.occurrences > 0) {
                endRegion(pos);
                --it->second.occurrences;
                keysLeft = it->second.keys;
                std::string header = "[";
                header += *name;
                header += ']';
                AddRun(header, pos, line.next, skeleton);
                where = Where::Touched;
                runBegin = line.next;
                runKeyEnd = std::string_view::npos;
            } else if (where != Where::Untouched) {
                endRegion(pos);
                where = Where::Untouched;
                regionBegin = pos;
            }
        } else if (where == Where::Touched && ini::Classify(line.text, cp) == ini::LineKind::Key) {
            const auto it = keysLeft.find(ini::Fold(ini::KeyName(line.text, cp), cp));
            if (it != keysLeft.end() && it->second > 0) {
                --it->second;
                endRun(pos);
                std::string key(ini::KeyName(line.text, cp));
                key += '=';
                AddRun(key, pos, line.next, skeleton);
                runBegin = line.next;
            } else {
                runKeyEnd = line.next;
            }
        }
        pos = line.next;
    }
    endRegion(bytes.size());

    IniDocument doc = IniDocument::Parse(skeleton, cp);
    changes.ApplyTo(doc);
    result_ = doc.Compose();
    mayChange_ = !normalized || result_ != skeleton;
}

void IniPatch::AddRun(std::string_view lead, std::size_t begin, std::size_t end,
                      std::string& skeleton, std::string_view trail) {
    skeleton += lead;
    skeleton += kMark;
    AppendDecimal(skeleton, static_cast<int64_t>(runs_.size()));
    skeleton += trail;
    skeleton += "\r\n";
    runs_.push_back(Run{begin, end});
}

const IniPatch::Run* IniPatch::RunOf(std::string_view line) const {
    std::size_t at = line.find(kMark);
    if (at == std::string_view::npos) return nullptr;
    std::size_t index = 0;
    for (++at; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
        index = index * 10 + static_cast<std::size_t>(line[at] - '0');
    }
    return index < runs_.size() ? &runs_[index] : nullptr;
}

void IniPatch::WriteRun(const Run& run, const std::function<void(std::string_view)>& out) const {
    // Lines that already end in CR LF go out together; any other line end
    // becomes CR LF.
    std::size_t pending = run.begin;
    std::size_t pos = run.begin;
    while (pos < run.end) {
        const ini::LineAt line = ini::LineStartingAt(bytes_, pos);
        pos = line.next;
        if (line.endsInCrLf) continue;
        out(bytes_.substr(pending,
                          line.text.data() + line.text.size() - (bytes_.data() + pending)));
        out("\r\n");
        pending = pos;
    }
    if (pending < run.end) out(bytes_.substr(pending, run.end - pending));
}

bool IniPatch::WriteTo(const std::function<void(std::string_view)>& out) const {
    // Compares what goes out with the bytes as it goes.
    std::size_t compared = 0;
    bool differs = false;
    const auto emit = [&](std::string_view piece) {
        if (!differs) {
            if (bytes_.substr(compared, piece.size()) == piece) {
                compared += piece.size();
            } else {
                differs = true;
            }
        }
        out(piece);
    };
    std::size_t pos = 0;
    while (pos < result_.size()) {
        const std::size_t end = result_.find("\r\n", pos);
        const std::string_view line = std::string_view(result_).substr(pos, end - pos);
        pos = end + 2;
        if (const Run* run = RunOf(line)) {
            WriteRun(*run, emit);
        } else {
            emit(line);
            emit("\r\n");
        }
    }
    return differs || compared != bytes_.size();
}

}  // namespace ruxel
