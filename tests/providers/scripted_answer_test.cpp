// The scripted answer of the recipient dialog on a large book: picks by
// name, UID and identifier take time linear in their number.
#include "scripted_answer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using ruxelpick::PickRequest;

// Titles three wells and makes n entries whose names, UIDs and identifiers all differ, so a full
// value names one entry. The UIDs are written with an upper-case UID, yet the second test picks
// entry 0 by urn:uuid:uid-0, so it also checks that case is ignored there.
PickRequest Book(std::size_t n) {
    PickRequest request;
    request.wellTitles = {"Fax", "Home", "Mail"};
    for (std::size_t i = 0; i < n; ++i) {
        ruxelpick::PickEntry e;
        e.id = "vcf:c/" + std::to_string(i) + ".vcf#uid-" + std::to_string(i);
        e.uid = "urn:uuid:UID-" + std::to_string(i);
        e.name = "Person " + std::to_string(i);
        request.entries.push_back(e);
    }
    return request;
}

// Every entry picked, by name, by UID or by identifier in turn.
std::string AnswerForAll(const PickRequest& request) {
    std::string answer;
    for (std::size_t i = 0; i < request.entries.size(); ++i) {
        const ruxelpick::PickEntry& e = request.entries[i];
        // Entry 4 gives 4 % 3 = 1, hence the line "2:urn:uuid:UID-4".
        const std::string& name = i % 3 == 0 ? e.name : i % 3 == 1 ? e.uid : e.id;
        answer += std::to_string(i % 3 + 1) + ":" + name + "\n";
    }
    return answer;
}

double ParseSeconds(const PickRequest& request, const std::string& answer) {
    const auto start = std::chrono::steady_clock::now();
    const ruxelpick::PickResult picks = ruxelpick::ParseScriptedAnswer(answer, request);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A fatal ASSERT needs a void function, so this only records the failure and the test below
    // guards the reads.
    EXPECT_TRUE(picks.has_value());
    if (picks) {
        EXPECT_EQ(picks->size(), request.entries.size());
        // The last pick is the last entry in its well.
        EXPECT_EQ(picks->back().entry, request.entries.size() - 1);
        // Both books end in well 2, as 4999 % 3 and 19999 % 3 are both 1.
        EXPECT_EQ(picks->back().well, (request.entries.size() - 1) % 3 + 1);
    }
    return seconds;
}

TEST(ScriptedAnswer, PicksOfEveryEntryOfALargeBookTakeLinearTime) {
    const PickRequest small = Book(5000), large = Book(20000);
    const std::string smallAnswer = AnswerForAll(small), largeAnswer = AnswerForAll(large);
    double ratios[3];
    for (double& ratio : ratios) {
        const double s = ParseSeconds(small, smallAnswer);
        const double l = ParseSeconds(large, largeAnswer);
        // The floor of 0.1 ms keeps a tiny reading from inflating the quotient. The test judges
        // the median of three ratios, so one disturbed round cannot decide it.
        ratio = l / std::max(s, 1e-4);
    }
    std::sort(std::begin(ratios), std::end(ratios));
    std::printf("20,000 picks / 5,000 picks: %.1f times the time\n", ratios[1]);
    // Linear gives 4, a scan per pick 16.
    EXPECT_LE(ratios[1], 8.0);
}

TEST(ScriptedAnswer, ARepeatedPickCountsOnceAndTheFirstEntryOfANameWins) {
    PickRequest request = Book(3);
    request.entries[2].name = request.entries[1].name;
    const ruxelpick::PickResult picks =
        ruxelpick::ParseScriptedAnswer("1:Person 1|1:Person 1|2:urn:uuid:uid-0|1:uid-0", request);
    ASSERT_TRUE(picks.has_value());
    // Four picks leave three: the second repeats entry 1 in well 1, while entry 0 stays twice
    // because its wells differ.
    ASSERT_EQ(picks->size(), 3u);
    EXPECT_EQ((*picks)[0], (ruxelpick::Pick{1, 1}));
    EXPECT_EQ((*picks)[1], (ruxelpick::Pick{0, 2}));
    EXPECT_EQ((*picks)[2], (ruxelpick::Pick{0, 1}));
}

}  // namespace
