// Cards written by ruxelSaveVCard, read by a vCard reader that is not ours:
// python3-vobject, run as a child process. Every field it reads must be
// what was written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "card_test_util.h"

namespace {

using ruxel::test::Record;
using ruxel::test::TempDir;

// Single quotes stop the shell from splitting or expanding the text. The text itself must not
// contain a single quote, as none is escaped.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command and returns its output and exit status.
std::pair<std::string, int> RunCommand(const std::string& command) {
    std::string output;
    // popen passes on only standard output, so standard error is joined to it. That way a Python
    // traceback shows up in the failure message.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {"popen failed", -1};
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // The pipe has been read to its end before pclose waits, so the child cannot hang on a full
    // pipe. The number is a wait status and not the plain exit code: 0 still means success, but an
    // exit code of 1 typically arrives as 256.
    return {output, ::pclose(pipe)};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t lf = text.find('\n', from);
        // Without a further LF, lf is npos and the length is larger than what is left, which
        // substr cuts to the end of the text. "a\nb" gives "a" and "b"; a final LF adds no empty
        // line, and empty text gives no lines.
        lines.push_back(text.substr(from, lf - from));
        if (lf == std::string::npos) break;
        from = lf + 1;
    }
    return lines;
}

class VobjectInterop : public testing::Test {
 protected:
    void SetUp() override {
        const auto [out, status] =
            RunCommand(Quoted(RUXELAB_VOBJECT_PYTHON) + " -c 'import vobject'");
        // A failed ASSERT in SetUp keeps the test body from running, so a missing module is
        // reported once and not as a series of wrong fields.
        ASSERT_EQ(status, 0) << "python3-vobject is missing (scripts/install-deps.sh installs "
                                "it): "
                             << out;
    }

    // What vobject reads from the card that ruxelSaveVCard writes for r.
    std::vector<std::string> ReadBack(const AddrData& r) {
        // Every call uses the same path, so later cases also replace the card of the case before.
        const std::string path = dir_ / "card.vcf";
        EXPECT_EQ(ruxelSaveVCard(path.c_str(), &r), 0);
        // The -B option keeps Python from writing bytecode files into the script's directory.
        const auto [out, status] = RunCommand(Quoted(RUXELAB_VOBJECT_PYTHON) + " -B " +
                                              Quoted(RUXELAB_VOBJECT_SCRIPT) + " " + Quoted(path));
        EXPECT_EQ(status, 0) << out;
        return Lines(out);
    }

    TempDir dir_;
};

TEST_F(VobjectInterop, EveryFieldOfAFullAddress) {
    // DeviceAddress, SendMode and LongCall are set although the stand-alone card has no line for
    // them; a leak would appear as an extra line and fail the comparison.
    const AddrData r = Record({{"Name", "Jürgen Karl Müller Jr."},
                               {"Honorific", "Dr."},
                               {"Company", "Beispiel GmbH"},
                               {"Department", "Vertrieb Süd"},
                               {"Title", "Leiter"},
                               {"Street", "Hauptstraße 1"},
                               {"City", "Berlin"},
                               {"State", "BE"},
                               {"PostalCode", "10115"},
                               {"Country", "Deutschland"},
                               {"WorkPhone", "+49 30 1234567"},
                               {"HomePhone", "+49 30 7654321"},
                               {"FaxNumber", "+49 30 1234568"},
                               {"MobilePhone", "+49 170 1234567"},
                               {"Email", "juergen@example.com"},
                               {"DeviceAddress", "not-exported@example.com"}},
                              2, 7);
    // Lines follow the order of the card, but the types within a line are sorted: the card's
    // "TEL;WORK;VOICE" is listed here as "VOICE,WORK". The whole list is compared, so extra lines
    // count as errors too.
    const std::vector<std::string> expected = {
        "VERSION=2.1",
        "N.family=Müller",
        "N.given=Jürgen",
        "N.additional=Karl",
        "N.prefix=Dr.",
        "N.suffix=Jr.",
        "FN=Jürgen Karl Müller Jr.",
        "ORG.0=Beispiel GmbH",
        "ORG.1=Vertrieb Süd",
        "TITLE=Leiter",
        "ADR.types=WORK",
        "ADR.box=",
        "ADR.extended=",
        "ADR.street=Hauptstraße 1",
        "ADR.city=Berlin",
        "ADR.region=BE",
        "ADR.code=10115",
        "ADR.country=Deutschland",
        "TEL;VOICE,WORK=+49 30 1234567",
        "TEL;HOME,VOICE=+49 30 7654321",
        "TEL;FAX=+49 30 1234568",
        "TEL;CELL=+49 170 1234567",
        "EMAIL;INTERNET,PREF=juergen@example.com",
    };
    EXPECT_EQ(ReadBack(r), expected);
}

TEST_F(VobjectInterop, NameFormsAndSparseCards) {
    // Without a name there is neither an N nor an FN line, and the empty record leaves only
    // VERSION. Once one part of ORG or ADR is set, the other parts are read as empty strings.
    const struct {
        AddrData record;
        std::vector<std::string> expected;
    } cases[] = {
        {Record({{"Name", "東京 太郎"}}),
         {"VERSION=2.1", "N.family=太郎", "N.given=東京",
          "N.additional=", "N.prefix=", "N.suffix=", "FN=東京 太郎"}},
        {Record({{"Name", "Mononym"}, {"Honorific", "Sir"}}),
         {"VERSION=2.1", "N.family=", "N.given=Mononym", "N.additional=", "N.prefix=Sir",
          "N.suffix=", "FN=Mononym"}},
        {Record({{"Name", "A B C D E"}}),
         {"VERSION=2.1", "N.family=", "N.given=A B C D E",
          "N.additional=", "N.prefix=", "N.suffix=", "FN=A B C D E"}},
        {Record({{"Department", "Only Dept"}, {"City", "Town"}}),
         {"VERSION=2.1", "ORG.0=", "ORG.1=Only Dept", "ADR.types=WORK", "ADR.box=", "ADR.extended=",
          "ADR.street=", "ADR.city=Town", "ADR.region=", "ADR.code=", "ADR.country="}},
        {Record({}), {"VERSION=2.1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadBack(c.record), c.expected) << c.record.Name;
    }
}

}  // namespace
