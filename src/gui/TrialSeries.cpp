#include "gui/TrialSeries.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "core/NumberFormat.h"

namespace pelmor {

TrialSeries::TrialSeries(int trials, int seconds, Hooks hooks)
    : trials_(trials), seconds_(seconds), hooks_(std::move(hooks)) {}

double TrialSeries::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool TrialSeries::Begin(double now) {
    firstCount_ = hooks_.trialsInPhase();
    current_ = 0;
    verdicts_.clear();
    endAfterThis_ = false;
    StartTrial(now);
    return Running();
}

void TrialSeries::StartTrial(double now) {
    ++current_;
    state_ = State::Starting;
    status_ = Format("Trial %d of %d \u2014 starting", current_, trials_);
    if (!hooks_.startTrial(seconds_, current_)) {
        Finish(Format("The series ended: trial %d of %d could not start.", current_, trials_));
        return;
    }
    state_ = State::Recording;
    since_ = now;
    status_ = Format("Trial %d of %d \u2014 %d s left", current_, trials_, seconds_);
}

void TrialSeries::Finish(const std::string& line) {
    state_ = State::Done;
    status_ = line;
}

void TrialSeries::Tick(double now) {
    switch (state_) {
        case State::Recording: {
            if (hooks_.measuring()) {
                const double left = std::max(0.0, seconds_ - hooks_.recordedSeconds());
                status_ = Format("Trial %d of %d \u2014 %d s left", current_, trials_,
                                 static_cast<int>(std::ceil(left)));
                return;
            }
            state_ = State::Arriving;
            since_ = now;
            [[fallthrough]];
        }
        case State::Arriving: {
            if (hooks_.trialsInPhase() < firstCount_ + current_) {
                if (now - since_ > kArrivalSeconds)
                    Finish(Format("The series ended: trial %d of %d was not added to the session.",
                                  current_, trials_));
                return;
            }
            verdicts_.push_back(Format("Trial %d of %d: ", current_, trials_) +
                                hooks_.lastVerdict());
            if (current_ >= trials_ || endAfterThis_) {
                Finish(hooks_.phaseLine());
                return;
            }
            state_ = State::Pause;
            since_ = now;
            [[fallthrough]];
        }
        case State::Pause: {
            const double left = kPauseSeconds - (now - since_);
            if (left <= 0) {
                StartTrial(now);
                return;
            }
            status_ = Format("Next trial in %d s \u2014 Space starts it now, Esc ends the series",
                             static_cast<int>(std::ceil(left)));
            return;
        }
        case State::Starting:
        case State::Done:
            return;
    }
}

void TrialSeries::StartNow(double now) {
    if (state_ == State::Pause) StartTrial(now);
}

void TrialSeries::End(double) {
    if (state_ == State::Pause)
        Finish(hooks_.phaseLine());
    else if (state_ == State::Recording || state_ == State::Arriving)
        endAfterThis_ = true;
}

}  // namespace pelmor
