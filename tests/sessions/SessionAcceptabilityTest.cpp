// What a session makes of its trials' acceptability: the outcomes it uses, and each phase's
// acceptability with the subject's age at the session's date.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sessions/TrialAnalysis.h"

namespace pelmor {
namespace {

Trial MakeTrial(int number, double rLow, std::optional<double> cleanRLow, bool acceptable) {
    Trial t;
    t.number = number;
    t.fileName = "t" + std::to_string(number);
    t.outcomes = {{"r_low", rLow}, {"x_low", -0.1}};
    if (cleanRLow) t.cleanOutcomes = {{"r_low", *cleanRLow}, {"x_low", -0.2}};
    TrialAcceptability a;
    a.acceptable = acceptable;
    t.acceptability = a;
    return t;
}

TEST(SessionAcceptability, ArtefactFreeOutcomesAreTheOnesASessionUses) {
    const Trial clean = MakeTrial(1, 0.5, 0.3, true);
    EXPECT_EQ(StoredOutcomes(clean).rLow, 0.3);
    EXPECT_EQ(StoredOutcomes(clean).xLow, -0.2);
    EXPECT_EQ(WholeRecordOutcomes(clean).rLow, 0.5);
    Trial old = MakeTrial(2, 0.5, std::nullopt, false);
    old.acceptability.reset();  // stored before trials were judged
    EXPECT_EQ(StoredOutcomes(old).rLow, 0.5);
    EXPECT_EQ(TrialVerdict(old, {}), "not assessed");

    Session s;
    s.phases.push_back({1, "Baseline", "", "", {clean, MakeTrial(2, 0.6, 0.5, true)}});
    const SessionOutcomes o = AnalyseSession(s);
    EXPECT_NEAR(*o.phases[0].statistics.Mean(Outcome::RLow), 0.4, 1e-12);
}

TEST(SessionAcceptability, PhaseLimitFollowsTheAgeAtTheSessionDate) {
    // R at f_L 0.30, 0.38, 0.33: CoV 12.0 %, within a child's 15 % but not an adult's 10 %.
    Session s;
    s.subject.birth = "2008-06-01";
    s.phases.push_back({1,
                        "Baseline",
                        "",
                        "",
                        {MakeTrial(1, 0.9, 0.30, true), MakeTrial(2, 0.9, 0.38, true),
                         MakeTrial(3, 0.9, 0.33, true)}});
    struct Case {
        const char* started;
        double limit;
        bool acceptable;
    } cases[] = {
        {"2026-05-31T09:00:00Z", 15, true},   // 17.99 years
        {"2026-06-03T09:00:00Z", 10, false},  // 18.00 years (days / 365.25)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.started);
        s.started = c.started;
        const PhaseAcceptability p = AssessSessionPhase(s, s.phases[0], {});
        EXPECT_EQ(p.covLimit, c.limit);
        EXPECT_EQ(p.acceptable, c.acceptable);
        EXPECT_EQ(p.trialsAcceptable, 3);
    }
    // Without a birth date: the adults' limit. A trial not assessed is not acceptable.
    s.subject.birth.clear();
    EXPECT_EQ(AssessSessionPhase(s, s.phases[0], {}).covLimit, 10);
    s.phases[0].trials[1].acceptability.reset();
    s.phases[0].trials[1].cleanOutcomes.clear();
    const PhaseAcceptability two = AssessSessionPhase(s, s.phases[0], {});
    EXPECT_EQ(two.trialsAcceptable, 2);
    EXPECT_EQ(PhaseVerdictText(two, 5),
              "Not yet acceptable: 2 of 3 acceptable trials; record another trial");
}

}  // namespace
}  // namespace pelmor
