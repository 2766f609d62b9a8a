// The series of guided trials on hooks that play the program: its states, its texts and the
// ways it ends.
#include <gtest/gtest.h>

#include "gui/TrialSeries.h"

namespace pelmor {
namespace {

// A program whose trials record for `recording` seconds of the test's clock and then reach the
// session unless lost; the start of a trial may tick the series meanwhile (a question shown).
struct FakeProgram {
    double now = 0;
    double startedAt = -1;
    int trials = 0;
    int starts = 0;
    bool refuseStart = false;
    bool loseTrials = false;
    TrialSeries* series = nullptr;

    TrialSeries::Hooks Hooks() {
        TrialSeries::Hooks h;
        h.startTrial = [this](int, int) {
            ++starts;
            // As a modal question does: the ticks go on while the trial starts.
            for (int i = 0; i < 30; ++i) series->Tick(now += 1);
            if (refuseStart) return false;
            startedAt = now;
            return true;
        };
        h.measuring = [this] { return startedAt >= 0 && now - startedAt < 16; };
        h.recordedSeconds = [this] { return now - startedAt; };
        h.trialsInPhase = [this] { return trials; };
        h.lastVerdict = [this] { return "verdict " + std::to_string(trials); };
        h.phaseLine = [] { return std::string("phase line"); };
        return h;
    }
    // Ticks every second until the series ends; a recording that ends reaches the session.
    void Run() {
        for (int i = 0; i < 500 && series->Running(); ++i) {
            now += 1;
            if (startedAt >= 0 && now - startedAt >= 16) {
                startedAt = -1;
                if (!loseTrials) ++trials;
            }
            series->Tick(now);
        }
    }
};

TEST(TrialSeries, EachTrialStartsOnceAndTheSeriesEndsWithThePhasesLine) {
    FakeProgram p;
    TrialSeries series(3, 16, p.Hooks());
    p.series = &series;
    ASSERT_TRUE(series.Begin(p.now));
    p.Run();
    EXPECT_EQ(p.starts, 3);  // ticks during a start never start another trial
    EXPECT_EQ(series.Status(), "phase line");
    EXPECT_EQ(series.Verdicts(),
              (std::vector<std::string>{"Trial 1 of 3: verdict 1", "Trial 2 of 3: verdict 2",
                                        "Trial 3 of 3: verdict 3"}));
}

TEST(TrialSeries, ATrialThatCannotStartOrNeverArrivesEndsTheSeriesSayingWhich) {
    struct Case {
        bool refuse, lose;
        const char* status;
    };
    for (const Case& c :
         {Case{true, false, "The series ended: trial 1 of 2 could not start."},
          Case{false, true, "The series ended: trial 1 of 2 was not added to the session."}}) {
        FakeProgram p;
        p.refuseStart = c.refuse;
        p.loseTrials = c.lose;
        TrialSeries series(2, 16, p.Hooks());
        p.series = &series;
        EXPECT_EQ(series.Begin(p.now), !c.refuse);
        p.Run();
        EXPECT_FALSE(series.Running());
        EXPECT_EQ(series.Status(), c.status);
        EXPECT_TRUE(series.Verdicts().empty());
    }
}

}  // namespace
}  // namespace pelmor
