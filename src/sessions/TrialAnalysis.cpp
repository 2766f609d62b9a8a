#include "sessions/TrialAnalysis.h"

#include <utility>

#include "clinical/ReferenceValues.h"
#include "core/FileBytes.h"
#include "export/OutcomeTables.h"
#include "files/DataFile.h"

namespace pelmor {

namespace {

// The header's facts and the origin of a file already analysed; false with error set when its
// bytes cannot be read or are not the bytes that were analysed.
std::vector<OutcomeValue> OutcomeValues(const SpectrumOutcomes& outcomes) {
    std::vector<OutcomeValue> values;
    for (int i = 0; i < kOutcomeCount; ++i)
        values.push_back({OutcomeKeys()[i], outcomes.Value(kAllOutcomes[i])});
    return values;
}

bool FillFromBytes(const std::string& path, const RecordResult& analysed,
                   const CleanRecordResult& clean, std::optional<TrialOrigin> recordedAs,
                   NewTrial& trial, std::string& error) {
    std::string reason;
    if (!ReadFileBytes(path, trial.bytes, reason)) {
        error = path + " could not be read: " + reason;
        return false;
    }
    DataFileContents contents;
    std::string message;
    if (!ReadDataFile(trial.bytes, contents, message)) {
        // Analysed a moment ago: the file was replaced in between.
        error = path + " changed while it was read: " + message;
        while (!error.empty() && error.back() == '\n') error.pop_back();
        return false;
    }
    const DataFileInfo& info = contents.info;
    trial.fileName = FileNameOf(path);
    trial.recorded = info.timeStamp;
    trial.sampleRateHz = info.sampleRate;
    trial.channels = info.channelCount;
    trial.durationSeconds = info.sampleRate > 0 ? contents.framesRead / info.sampleRate : 0.0;
    trial.origin = recordedAs                             ? *recordedAs
                   : IsSimulatedTimeStamp(info.timeStamp) ? TrialOrigin::Simulated
                                                          : TrialOrigin::Imported;
    const ImpedanceSpectrum& s = analysed.spectrum;
    trial.spectrum = {s.frequencies, s.R, s.X, s.coherence};
    trial.outcomes = OutcomeValues(ComputeOutcomes(s, OutcomeSettings()));
    trial.acceptability = clean.acceptability;
    trial.cleanOutcomes.clear();
    if (clean.outcomes) trial.cleanOutcomes = OutcomeValues(*clean.outcomes);
    return true;
}

}  // namespace

std::vector<FileTrial> TrialsFromFiles(const std::vector<std::string>& paths,
                                       const RecordAnalysisSetup& setup,
                                       std::optional<TrialOrigin> recordedAs, int threads) {
    // Each file judged breath by breath on its worker, while its document still holds it.
    std::vector<CleanRecordResult> clean(paths.size());
    const std::vector<RecordResult> analysed = AnalyseRecords(
        paths, setup, threads, {}, nullptr,
        [&](int index, RecordAnalyser& analyser, const RecordResult& whole) {
            clean[index] = AnalyseCleanRecord(analyser, whole, setup.breaths, setup.acceptability,
                                              OutcomeSettings());
        });
    std::vector<FileTrial> trials(paths.size());
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const RecordResult& r = analysed[k];
        FileTrial& t = trials[k];
        t.messages = r.messages;
        if (!r.analysed) {
            t.error = paths[k] + " was not analysed: " + r.reason;
            continue;
        }
        NewTrial trial;
        if (FillFromBytes(paths[k], r, clean[k], recordedAs, trial, t.error))
            t.trial = std::move(trial);
    }
    return trials;
}

FileTrial TrialFromFile(const std::string& path, const RecordAnalysisSetup& setup,
                        std::optional<TrialOrigin> recordedAs) {
    return std::move(TrialsFromFiles({path}, setup, recordedAs, 1).front());
}

SpectrumOutcomes OutcomesOf(const std::vector<OutcomeValue>& values) {
    SpectrumOutcomes o;
    std::optional<double>* slots[kOutcomeCount] = {
        &o.rLow, &o.xLow, &o.rHigh, &o.rLowMinusHigh, &o.fres, &o.ax, &o.minCoherence};
    for (const OutcomeValue& v : values)
        for (int i = 0; i < kOutcomeCount; ++i)
            if (v.key == OutcomeKeys()[i]) *slots[i] = v.value;
    return o;
}

SpectrumOutcomes StoredOutcomes(const Trial& trial) {
    return OutcomesOf(trial.cleanOutcomes.empty() ? trial.outcomes : trial.cleanOutcomes);
}

SpectrumOutcomes WholeRecordOutcomes(const Trial& trial) { return OutcomesOf(trial.outcomes); }

std::string TrialVerdict(const Trial& trial, const AcceptabilitySettings& settings) {
    return trial.acceptability ? TrialVerdictText(*trial.acceptability, settings) : "not assessed";
}

PhaseAcceptability AssessSessionPhase(const Session& session, const Phase& phase,
                                      const AcceptabilitySettings& settings) {
    std::vector<PhaseTrial> trials;
    for (const Trial& t : phase.trials)
        trials.push_back({t.number, t.included, t.acceptability && t.acceptability->acceptable,
                          StoredOutcomes(t).rLow});
    return AssessPhase(trials, AgeInYears(session.subject.birth, session.started), settings);
}

SessionOutcomes AnalyseSession(const Session& session, const OutcomeSettings& settings) {
    std::vector<std::vector<LabelledOutcomes>> included;
    for (const Phase& phase : session.phases) {
        std::vector<LabelledOutcomes>& set = included.emplace_back();
        for (const Trial& t : phase.trials)
            if (t.included) set.push_back({t.fileName, StoredOutcomes(t)});
    }
    SessionOutcomes result;
    for (const std::vector<LabelledOutcomes>& set : included)
        result.phases.push_back(MakeOutcomeSet(set, settings));
    if (included.size() >= 2 && !included.front().empty() && !included.back().empty()) {
        // As the outcomes command compares a set with its baseline.
        const OutcomeReport report = MakeOutcomeReport(included.back(), included.front(), settings);
        result.change = report.change;
    }
    return result;
}

}  // namespace pelmor
