#pragma once

// What a trial holds beside its bytes, taken from a data file as "pelmor-cli outcomes" takes it
// (the whole record analysed, the outcomes at the default outcome frequencies), with its
// acceptability and artefact-free outcomes (the breath and acceptability settings of the
// RecordAnalysisSetup, breaths at the default f_L), and the outcomes
// of a stored session: each phase's included trials as a set, the change of the last phase
// against the first.

#include <optional>
#include <string>
#include <vector>

#include "analysis/Acceptability.h"
#include "analysis/Outcomes.h"
#include "document/RecordAnalysis.h"
#include "sessions/SessionStore.h"

namespace pelmor {

// One data file as a trial, or why it cannot be one.
struct FileTrial {
    std::optional<NewTrial> trial;
    std::string error;                  // when there is no trial: the file and the reason
    std::vector<std::string> messages;  // what the analysis said about the file, in order
};

// The files read and analysed on `threads` workers (0: one per core), in the order given. A
// trial's origin is recordedAs when given (a recording just made: device, emulator or
// simulated), else "imported", or "simulated" for a file whose time stamp carries the
// simulation's mark.
std::vector<FileTrial> TrialsFromFiles(const std::vector<std::string>& paths,
                                       const RecordAnalysisSetup& setup,
                                       std::optional<TrialOrigin> recordedAs = std::nullopt,
                                       int threads = 0);
FileTrial TrialFromFile(const std::string& path, const RecordAnalysisSetup& setup,
                        std::optional<TrialOrigin> recordedAs = std::nullopt);

// A stored trial's outcomes as the outcomes command keeps them (keys it does not know are left
// out, missing ones are none): those of its artefact-free spectrum when it has them, else the
// whole record's. What a session's sets and its acceptability use.
SpectrumOutcomes StoredOutcomes(const Trial& trial);
// Always the whole record's.
SpectrumOutcomes WholeRecordOutcomes(const Trial& trial);

// The trial's verdict ("acceptable: 9 of 10 breaths", …), "not assessed" for a trial stored
// before trials were judged.
std::string TrialVerdict(const Trial& trial, const AcceptabilitySettings& settings);

// A phase's acceptability: its trials' inclusion, verdicts and R at f_L (StoredOutcomes), the
// subject's age (days / 365.25) from the birth date at the session's start (none without a
// birth date: the adult limit).
PhaseAcceptability AssessSessionPhase(const Session& session, const Phase& phase,
                                      const AcceptabilitySettings& settings);

// The outcomes of a session: each phase's included trials as one set (labelled by file name),
// and the change of the last phase against the first (the baseline) when the session has two
// phases or more and both have an included trial.
struct SessionOutcomes {
    std::vector<OutcomeSet> phases;  // by position
    std::optional<BaselineChange> change;
};

SessionOutcomes AnalyseSession(const Session& session,
                               const OutcomeSettings& settings = OutcomeSettings());

}  // namespace pelmor
