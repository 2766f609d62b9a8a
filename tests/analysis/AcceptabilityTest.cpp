// The artefacts found breath by breath on sampled breathing, and the acceptability of trials and
// of a session's phase.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/Acceptability.h"
#include "analysis/BreathAnalysis.h"
#include "platform/MemoryProfile.h"
#include "support/TestSupport.h"

namespace pelmor {
namespace {

// 40 s of 0.25 Hz breathing of amplitude 1 at 50 Hz from the middle of an expiration, its zero
// crossings between samples: nine whole breaths, breath k (1 …) from 4 (k - 1) + 1.02 s,
// inspiration the first 2 s of each. One-sample estimates with R 0.5 and X -0.1 in inspiration,
// -0.4 in expiration.
constexpr double kRate = 50;
constexpr int kSamples = 2000;

struct Breathing {
    std::vector<double> q, r, x;

    Breathing() {
        for (int i = 0; i < kSamples; ++i) {
            q.push_back(std::sin(2 * std::numbers::pi * 0.25 * (i / kRate - 1.01)));
            r.push_back(0.5);
            x.push_back(q.back() > 0 ? -0.1 : -0.4);
        }
    }
    static int At(double t) { return static_cast<int>(std::lround(t * kRate)); }
    // Breath k's samples: its inspiration [4 (k - 1) + 1.02, + 2) s, its expiration the next 2 s.
    static int Inspiration(int k) { return At(4.0 * (k - 1) + 1.02); }
    static int Expiration(int k) { return Inspiration(k) + At(2); }
    static int End(int k) { return Inspiration(k) + At(4); }
    // From `from` for `count` samples.
    void Set(std::vector<double>& v, int from, int count, double value) {
        for (int i = from; i < from + count; ++i) v[i] = value;
    }
    BreathAnalysis Analyse(const BreathSettings& settings = {}) const {
        return test::SampleBreaths(q, r, x, settings, kRate);
    }
};

std::vector<std::string> Reasons(const BreathAnalysis& a) {
    std::vector<std::string> out;
    for (const Breath& b : a.breaths) out.push_back(b.reason);
    return out;
}

// Nine breaths, all accepted but for breath 4 (reason), or all accepted (reason "").
std::vector<std::string> OnlyBreath4(const std::string& reason) {
    std::vector<std::string> out(9, "");
    out[3] = reason;
    return out;
}

TEST(Artefacts, EachRefusesItsBreathAndNoOther) {
    struct Case {
        const char* name;
        std::function<void(Breathing&)> play;
        BreathSettings settings;
        std::vector<std::string> reasons;
    } cases[] = {
        {"clean breathing", [](Breathing&) {}, {}, OnlyBreath4("")},
        {"a cough: a spike of five times the amplitude in the inspiration",
         [](Breathing& b) { b.Set(b.q, Breathing::Inspiration(4) + 25, 8, 5); },
         {},
         OnlyBreath4("cough")},
        {"a cough in the expiration",
         [](Breathing& b) { b.Set(b.q, Breathing::Expiration(4) + 25, 8, -5); },
         {},
         OnlyBreath4("cough")},
        {"a spike at 3 times the median peak is no cough",
         [](Breathing& b) { b.Set(b.q, Breathing::Inspiration(4) + 25, 8, 2.9); },
         {},
         OnlyBreath4("")},
        {"a closure of 0.5 s: flow at zero",
         [](Breathing& b) { b.Set(b.q, Breathing::Inspiration(4) + 40, 25, 0); },
         {},
         OnlyBreath4("glottis closure or swallow")},
        // Runs about the crossing from inspiration to expiration, which take about as much
        // volume from either phase (the crossing's own quiet samples are within them).
        {"a closure of exactly 0.3 s",
         [](Breathing& b) { b.Set(b.q, Breathing::Expiration(4) - 7, 15, 0); },
         {},
         OnlyBreath4("glottis closure or swallow")},
        {"0.28 s is too short for a closure",
         [](Breathing& b) { b.Set(b.q, Breathing::Expiration(4) - 7, 14, 0); },
         {},
         OnlyBreath4("")},
        {"flow at 5 % of the median peak is no closure",
         [](Breathing& b) {
             b.Set(b.q, Breathing::Expiration(4) - 12, 12, 0.05);
             b.Set(b.q, Breathing::Expiration(4), 13, -0.05);
         },
         {},
         OnlyBreath4("")},
        {"a leak of 40 % of the expired volume",
         [](Breathing& b) {
             for (int i = Breathing::Expiration(4); i < Breathing::End(4); ++i) b.q[i] *= 0.6;
         },
         {},
         OnlyBreath4("leak")},
        {"a leak of 20 % is within 0.25",
         [](Breathing& b) {
             for (int i = Breathing::Expiration(4); i < Breathing::End(4); ++i) b.q[i] *= 0.8;
         },
         {},
         OnlyBreath4("")},
        {"a breath whose R insp is 0.75 against 0.5 is an outlier",
         [](Breathing& b) { b.Set(b.r, Breathing::Inspiration(4), Breathing::At(2), 0.75); },
         {},
         OnlyBreath4("outlier")},
        {"X exp counts too",
         [](Breathing& b) { b.Set(b.x, Breathing::Expiration(4), Breathing::At(2), -0.6); },
         {},
         OnlyBreath4("outlier")},
        {"identical breaths but one 12.5 % off: at the percent limit, no outlier",
         [](Breathing& b) { b.Set(b.r, Breathing::Inspiration(4), Breathing::At(2), 0.5625); },
         [] {
             BreathSettings s;
             s.outlierPercent = 12.5;
             return s;
         }(),
         OnlyBreath4("")},
        {"the same beyond a percent limit of 12",
         [](Breathing& b) { b.Set(b.r, Breathing::Inspiration(4), Breathing::At(2), 0.5625); },
         [] {
             BreathSettings s;
             s.outlierPercent = 12;
             return s;
         }(),
         OnlyBreath4("outlier")},
        {"the earlier reason wins: a cough with a leak is a cough",
         [](Breathing& b) {
             for (int i = Breathing::Expiration(4); i < Breathing::End(4); ++i) b.q[i] *= 0.6;
             b.Set(b.q, Breathing::Inspiration(4) + 25, 8, 5);
         },
         {},
         OnlyBreath4("cough")},
        {"with a cough factor of 6 the spike is no cough; its extra volume is a leak",
         [](Breathing& b) { b.Set(b.q, Breathing::Inspiration(4) + 25, 8, 5); },
         [] {
             BreathSettings s;
             s.coughFactor = 6;
             return s;
         }(),
         OnlyBreath4("leak")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Breathing b;
        c.play(b);
        const BreathAnalysis a = b.Analyse(c.settings);
        ASSERT_EQ(a.breaths.size(), 9u);
        EXPECT_NEAR(a.breaths[3].start, 13.02, 1e-9);
        EXPECT_EQ(Reasons(a), c.reasons);
        EXPECT_EQ(a.summary.accepted, c.reasons[3].empty() ? 9 : 8);
    }
}

TEST(Artefacts, OutliersAreJudgedByScaledMadsAmongTheBreathsNotRefused) {
    // R insp alternating 0.4 and 0.6 with 0.5 in breath 5: median 0.5, MAD 0.1, so 3 scaled
    // MADs are 0.44478 and a breath is an outlier above 0.94478.
    const auto scattered = [](double breath9) {
        Breathing b;
        const double r[] = {0.4, 0.6, 0.4, 0.6, 0.5, 0.4, 0.6, 0.4, breath9};
        for (int k = 1; k <= 9; ++k)
            b.Set(b.r, Breathing::Inspiration(k), Breathing::At(2), r[k - 1]);
        return b;
    };
    EXPECT_EQ(Reasons(scattered(0.94).Analyse()), std::vector<std::string>(9, ""));
    std::vector<std::string> last(9, "");
    last[8] = "outlier";
    EXPECT_EQ(Reasons(scattered(0.95).Analyse()), last);

    // With four breaths refused by leaks five are left: still judged; with five refused, four
    // are too few and the odd breath stays accepted.
    const auto withLeaks = [](int leaks) {
        Breathing b;
        b.Set(b.r, Breathing::Inspiration(9), Breathing::At(2), 0.75);
        for (int k = 1; k <= leaks; ++k)
            for (int i = Breathing::Expiration(k); i < Breathing::End(k); ++i) b.q[i] *= 0.6;
        return b.Analyse();
    };
    EXPECT_EQ(withLeaks(4).breaths[8].reason, "outlier");
    const BreathAnalysis fewLeft = withLeaks(5);
    EXPECT_EQ(fewLeft.breaths[4].reason, "leak");
    EXPECT_EQ(fewLeft.breaths[8].reason, "");
    EXPECT_EQ(fewLeft.summary.accepted, 4);
}

TEST(Artefacts, TheSummaryLeavesRefusedBreathsOut) {
    Breathing b;
    b.Set(b.x, Breathing::Expiration(4), Breathing::At(2), -1.5);  // dX 1.4: an outlier
    const BreathAnalysis a = b.Analyse();
    EXPECT_EQ(a.breaths[3].reason, "outlier");
    EXPECT_FALSE(a.breaths[3].flowLimited);
    EXPECT_NEAR(*a.summary.dx.mean, 0.3, 1e-12);
    EXPECT_EQ(a.summary.flowLimited, 8);
}

Breath MakeBreath(double start, double seconds, const std::string& reason) {
    Breath b;
    b.start = start;
    b.endTime = start + seconds;
    b.reason = reason;
    b.accepted = reason.empty();
    return b;
}

// Breaths of 4 s from 0 s, refused as reasons says ("" accepted).
BreathAnalysis Trial(const std::vector<std::string>& reasons) {
    BreathAnalysis a;
    for (std::size_t k = 0; k < reasons.size(); ++k)
        a.breaths.push_back(MakeBreath(4.0 * static_cast<double>(k), 4, reasons[k]));
    return a;
}

TEST(TrialAcceptability, BreathsAndCoverageAtTheirLimits) {
    const AcceptabilitySettings s;
    struct Case {
        const char* name;
        std::vector<std::string> reasons;
        double duration;
        bool acceptable;
        const char* verdict;
    } cases[] = {
        {"three accepted breaths covering half",
         {"", "", "", "cough"},
         24,
         true,
         "acceptable: 3 of 4 breaths"},
        {"two accepted breaths are too few",
         {"", "", "outlier", "cough", "outlier"},
         16,
         false,
         "not acceptable: 2 of 5 breaths, 1 cough, 2 outlier"},
        {"three covering just under half",
         {"", "", ""},
         24.01,
         false,
         "not acceptable: 3 of 3 breaths; accepted breaths cover 49 % of the trial"},
        {"the reasons in the rules' order",
         {"outlier", "leak", "R <= 0", "", "glottis closure or swallow", "Ti out of range",
          "glottis closure or swallow"},
         28,
         false,
         "not acceptable: 1 of 7 breaths, 1 Ti out of range, 1 R <= 0, 2 glottis closure or "
         "swallow, 1 leak, 1 outlier"},
        {"no breaths at all", {}, 30, false, "not acceptable: 0 of 0 breaths"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrialAcceptability t = AssessTrial(Trial(c.reasons), c.duration, s);
        EXPECT_EQ(t.acceptable, c.acceptable);
        EXPECT_EQ(t.breathsTotal, static_cast<int>(c.reasons.size()));
        EXPECT_EQ(TrialVerdictText(t, s), c.verdict);
    }
    const TrialAcceptability t = AssessTrial(Trial({"", "", "", "cough", "cough"}), 24, s);
    EXPECT_DOUBLE_EQ(t.acceptedFraction, 0.5);
    ASSERT_EQ(t.artefacts.size(), 1u);
    EXPECT_EQ(t.artefacts[0], (std::pair<std::string, int>{"cough", 2}));
    EXPECT_DOUBLE_EQ(AssessTrial(Trial({"", ""}), 4, s).acceptedFraction, 1.0);  // at most 1
    EXPECT_DOUBLE_EQ(AssessTrial(Trial({"", ""}), 0, s).acceptedFraction, 0.0);

    AcceptabilitySettings looser;
    looser.minBreaths = 2;
    looser.minCoveragePercent = 25;
    EXPECT_TRUE(AssessTrial(Trial({"", "", "cough", "cough"}), 32, looser).acceptable);
}

std::vector<PhaseTrial> Trials(const std::vector<double>& rLow) {
    std::vector<PhaseTrial> out;
    for (std::size_t k = 0; k < rLow.size(); ++k)
        out.push_back({static_cast<int>(k) + 1, true, true, rLow[k]});
    return out;
}

TEST(PhaseAcceptability, CovLimitTheTrialThatDiffersAndAge) {
    const AcceptabilitySettings s;
    // CoV of 0.30, 0.40, 0.31, 0.32: 13.75 %; without trial 2, 3.23 %.
    std::vector<PhaseTrial> trials = Trials({0.30, 0.40, 0.31, 0.32});
    PhaseAcceptability p = AssessPhase(trials, 40, s);
    EXPECT_FALSE(p.acceptable);
    EXPECT_EQ(p.trialsAcceptable, 4);
    EXPECT_EQ(p.covLimit, 10);
    ASSERT_TRUE(p.covRLow.has_value());
    EXPECT_NEAR(*p.covRLow, 13.755, 0.001);
    EXPECT_EQ(p.mostDifferentTrial, 2);
    EXPECT_EQ(PhaseVerdictText(p, 5),
              "Not yet acceptable: CoV R5 13.8 % above 10 % \u2014 trial 2 differs most; record "
              "another trial");

    trials[1].included = false;  // the operator leaves trial 2 out
    p = AssessPhase(trials, 40, s);
    EXPECT_TRUE(p.acceptable);
    EXPECT_EQ(p.trialsIncluded, 3);
    EXPECT_FALSE(p.mostDifferentTrial.has_value());
    EXPECT_EQ(PhaseVerdictText(p, 5), "Phase acceptable: 3 trials, CoV R5 3.2 %");

    // A child (below 18) has the limit 15 %, at 18 the adults' 10 %; no age: adult.
    const std::vector<PhaseTrial> wide = Trials({0.30, 0.36, 0.33});   // CoV 9.1 %
    const std::vector<PhaseTrial> wider = Trials({0.30, 0.38, 0.33});  // CoV 12.0 %
    struct AgeCase {
        std::optional<double> age;
        double limit;
        bool wideAcceptable, widerAcceptable;
    } ages[] = {{17.99, 15, true, true}, {18.0, 10, true, false}, {std::nullopt, 10, true, false}};
    for (const AgeCase& a : ages) {
        SCOPED_TRACE(a.age ? *a.age : -1);
        EXPECT_EQ(AssessPhase(wide, a.age, s).covLimit, a.limit);
        EXPECT_EQ(AssessPhase(wide, a.age, s).acceptable, a.wideAcceptable);
        EXPECT_EQ(AssessPhase(wider, a.age, s).acceptable, a.widerAcceptable);
    }

    // Too few acceptable trials: an included trial that is not acceptable does not count, and
    // one acceptable but excluded neither.
    std::vector<PhaseTrial> few = Trials({0.30, 0.31, 0.30});
    few[0].acceptable = false;
    p = AssessPhase(few, 40, s);
    EXPECT_FALSE(p.acceptable);
    EXPECT_EQ(p.trialsAcceptable, 2);
    EXPECT_EQ(p.trialsIncluded, 3);
    EXPECT_EQ(PhaseVerdictText(p, 5),
              "Not yet acceptable: 2 of 3 acceptable trials; record another trial");
    few[0].acceptable = true;
    few[2].included = false;
    EXPECT_EQ(AssessPhase(few, 40, s).trialsAcceptable, 2);
    AcceptabilitySettings two;
    two.minTrials = 2;
    EXPECT_TRUE(AssessPhase(few, 40, two).acceptable);
    EXPECT_FALSE(AssessPhase({}, 40, s).covRLow.has_value());
}

TEST(AcceptabilitySettings, ProfileRoundTripUnreadableValuesAndValidation) {
    MemoryProfile profile;
    EXPECT_EQ(LoadAcceptabilitySettings(profile).minTrials, 3);
    AcceptabilitySettings s;
    s.coughFactor = 4;
    s.closureSeconds = 0.5;
    s.minBreaths = 5;
    s.covLimitChildPercent = 20;
    SaveAcceptabilitySettings(profile, s);
    EXPECT_EQ(profile.GetString(kAcceptabilitySection, "Closure seconds", ""), "0.5");
    EXPECT_EQ(profile.GetString(kAcceptabilitySection, "Minimum breaths", ""), "5");
    AcceptabilitySettings back = LoadAcceptabilitySettings(profile);
    EXPECT_EQ(back.coughFactor, 4);
    EXPECT_EQ(back.minBreaths, 5);
    EXPECT_EQ(back.covLimitChildPercent, 20);

    profile.WriteString(kAcceptabilitySection, "Leak fraction", "much");
    profile.WriteString(kAcceptabilitySection, "Minimum trials", "2.5");
    back = LoadAcceptabilitySettings(profile);
    EXPECT_EQ(back.leakFraction, 0.25);
    EXPECT_EQ(back.minTrials, 3);
    EXPECT_EQ(back.coughFactor, 4);
    profile.WriteString(kAcceptabilitySection, "Minimum coverage percent", "150");
    EXPECT_EQ(LoadAcceptabilitySettings(profile).coughFactor, 3);  // invalid: all defaults

    EXPECT_EQ(ValidateAcceptabilitySettings({}), "");
    AcceptabilitySettings bad;
    bad.minBreaths = 0;
    EXPECT_FALSE(ValidateAcceptabilitySettings(bad).empty());
    bad = {};
    bad.closurePercent = 100;
    EXPECT_FALSE(ValidateAcceptabilitySettings(bad).empty());
    bad = {};
    bad.outlierMads = std::nan("");
    EXPECT_FALSE(ValidateAcceptabilitySettings(bad).empty());

    const BreathSettings b = WithArtefactThresholds({}, s);
    EXPECT_EQ(b.coughFactor, 4);
    EXPECT_EQ(b.closureSeconds, 0.5);
}

}  // namespace
}  // namespace pelmor
