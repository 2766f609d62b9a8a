#pragma once

// Whether a trial (one record) and a phase of a session (its trials) are acceptable: the
// artefact thresholds of the breath analysis, the minimum of accepted breaths and their coverage
// of a trial, and the minimum of acceptable trials with the repeatability of R at f_L over them.

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pelmor {

class Profile;
struct BreathAnalysis;
struct BreathSettings;

// Kept in the profile section "Acceptability".
struct AcceptabilitySettings {
    double coughFactor = 3, closureSeconds = 0.3, closurePercent = 5, leakFraction = 0.25,
           outlierMads = 3, outlierPercent = 10;
    int minBreaths = 3;
    double minCoveragePercent = 50;
    int minTrials = 3;
    double covLimitAdultPercent = 10, covLimitChildPercent = 15;
};

inline constexpr char kAcceptabilitySection[] = "Acceptability";

// The age from which the adult CoV limit applies, years.
inline constexpr double kAdultAgeYears = 18;

// Reads the settings: a missing or unreadable value keeps its default, and settings that do not
// validate are the defaults altogether. Writes all of them.
AcceptabilitySettings LoadAcceptabilitySettings(Profile& profile);
void SaveAcceptabilitySettings(Profile& profile, const AcceptabilitySettings& settings);
// "" when the settings can be used, otherwise the message for the user.
std::string ValidateAcceptabilitySettings(const AcceptabilitySettings& settings);

// The breath settings with the artefact thresholds of these settings.
BreathSettings WithArtefactThresholds(BreathSettings breaths,
                                      const AcceptabilitySettings& settings);

// Every refusal reason of the breath analysis in the order it applies them.
std::span<const char* const> BreathRefusalReasons();

struct TrialAcceptability {
    bool acceptable = false;
    int breathsTotal = 0, breathsAccepted = 0;
    double acceptedFraction = 0;  // accepted breaths' time / trial duration, 0..1
    // Every refusal reason that occurred -> its count, in the order of BreathRefusalReasons
    // (a reason not in that list after them, in the order met).
    std::vector<std::pair<std::string, int>> artefacts;
};

// A trial is acceptable with at least minBreaths accepted breaths covering at least
// minCoveragePercent of its duration. A record the breath analysis could not analyse has no
// breaths.
TrialAcceptability AssessTrial(const BreathAnalysis& breaths, double durationSeconds,
                               const AcceptabilitySettings& settings);

// "acceptable: 9 of 10 breaths" or "not acceptable: 2 of 7 breaths, 3 glottis closure or
// swallow, 2 outlier" (the refusals in their order), and when the coverage is what fails
// "; accepted breaths cover 41 % of the trial".
std::string TrialVerdictText(const TrialAcceptability& trial,
                             const AcceptabilitySettings& settings = {});

struct PhaseTrial {
    int number = 0;
    bool included = true;
    bool acceptable = false;
    std::optional<double> rLow;
};

struct PhaseAcceptability {
    bool acceptable = false;
    int trialsAcceptable = 0, trialsIncluded = 0;
    int trialsNeeded = 3;
    std::optional<double> covRLow;  // percent, over the included acceptable trials
    double covLimit = 10;           // percent
    // The trial number whose exclusion lowers the CoV most (only when the CoV is above the
    // limit).
    std::optional<int> mostDifferentTrial;
};

// The CoV is over the included acceptable trials' R at f_L (sample SD over |mean|, at least two
// values). ageYears none: the adult limit; below kAdultAgeYears the children's.
PhaseAcceptability AssessPhase(std::span<const PhaseTrial> trials, std::optional<double> ageYears,
                               const AcceptabilitySettings& settings);

// "Phase acceptable: 3 trials, CoV R5 6.2 %", "Not yet acceptable: CoV R5 12.8 % above 10 % —
// trial 2 differs most; record another trial" or "Not yet acceptable: 2 of 3 acceptable trials;
// record another trial" (R5 named by f_L).
std::string PhaseVerdictText(const PhaseAcceptability& phase, double lowHz);

}  // namespace pelmor
