#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pelmor {

// "Run Trials…": trials recorded one after another into the open session's current phase, a
// countdown while each records, a pause between them, and at the end the phase's verdict. Driven
// by the frame's tick; what it needs of the program comes through its hooks, so that it does
// not depend on a device or a window.
class TrialSeries {
  public:
    struct Hooks {
        // Sampling and the recording of trial `number` (from 1); false: it did not start.
        std::function<bool(int seconds, int number)> startTrial;
        std::function<bool()> measuring;           // the trial's measurement still runs
        std::function<double()> recordedSeconds;   // of the recording under way
        std::function<int()> trialsInPhase;        // the current phase's trials so far
        std::function<std::string()> lastVerdict;  // the verdict of the phase's last trial
        std::function<std::string()> phaseLine;    // the phase's verdict
    };
    static constexpr double kPauseSeconds = 10;
    // How long a trial whose measurement ended may take to reach the session.
    static constexpr double kArrivalSeconds = 5;

    TrialSeries(int trials, int seconds, Hooks hooks);
    // Seconds on the steady clock, for Begin, Tick, StartNow and End.
    static double Now();

    // Starts the first trial (now: seconds on any steady clock). False when it did not start.
    bool Begin(double now);
    // Advances on a tick.
    void Tick(double now);
    // Space: the pause ends at once and the next trial starts.
    void StartNow(double now);
    // Esc: no further trial (the trial under way, stopped by Esc too, is kept as written).
    void End(double now);

    bool Running() const { return state_ != State::Done; }
    bool Paused() const { return state_ == State::Pause; }
    // What the status bar shows: the countdown, the pause, or the series' last line.
    const std::string& Status() const { return status_; }
    // Each trial's verdict line, "Trial 2 of 3: acceptable: 9 of 10 breaths", in order.
    const std::vector<std::string>& Verdicts() const { return verdicts_; }

  private:
    // Starting: the trial's start is under way (it may ask the user, and the ticks go on
    // meanwhile: they wait).
    enum class State { Starting, Recording, Arriving, Pause, Done };
    void StartTrial(double now);
    void Finish(const std::string& line);

    int trials_, seconds_;
    Hooks hooks_;
    State state_ = State::Done;
    int current_ = 0;     // the trial under way or last recorded, from 1
    int firstCount_ = 0;  // the phase's trials before the series
    double since_ = 0;    // when the state began
    bool endAfterThis_ = false;
    std::string status_;
    std::vector<std::string> verdicts_;
};

}  // namespace pelmor
