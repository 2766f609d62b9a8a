#include "analysis/Acceptability.h"

#include <algorithm>
#include <cmath>

#include "analysis/BreathAnalysis.h"
#include "core/NumberFormat.h"
#include "platform/Profile.h"

namespace pelmor {

namespace {

struct DoubleKey {
    const char* key;
    double AcceptabilitySettings::*field;
};

struct IntKey {
    const char* key;
    int AcceptabilitySettings::*field;
};

constexpr DoubleKey kDoubleKeys[] = {
    {"Cough factor", &AcceptabilitySettings::coughFactor},
    {"Closure seconds", &AcceptabilitySettings::closureSeconds},
    {"Closure percent", &AcceptabilitySettings::closurePercent},
    {"Leak fraction", &AcceptabilitySettings::leakFraction},
    {"Outlier MADs", &AcceptabilitySettings::outlierMads},
    {"Outlier percent", &AcceptabilitySettings::outlierPercent},
    {"Minimum coverage percent", &AcceptabilitySettings::minCoveragePercent},
    {"CoV limit adults", &AcceptabilitySettings::covLimitAdultPercent},
    {"CoV limit children", &AcceptabilitySettings::covLimitChildPercent},
};

constexpr IntKey kIntKeys[] = {
    {"Minimum breaths", &AcceptabilitySettings::minBreaths},
    {"Minimum trials", &AcceptabilitySettings::minTrials},
};

constexpr const char* kReasons[] = {
    "Ti out of range",
    "Te out of range",
    "phase shorter than the analysis window",
    "R <= 0",
    "cough",
    "glottis closure or swallow",
    "leak",
    "outlier",
};

// The CoV (percent) of the values: sample SD over |mean|; none for fewer than two or mean 0.
std::optional<double> Cov(const std::vector<double>& values) {
    if (values.size() < 2) return std::nullopt;
    double sum = 0;
    for (double v : values) sum += v;
    const double mean = sum / static_cast<double>(values.size());
    if (mean == 0 || !std::isfinite(mean)) return std::nullopt;
    double squares = 0;
    for (double v : values) squares += (v - mean) * (v - mean);
    const double cov =
        100.0 * std::sqrt(squares / static_cast<double>(values.size() - 1)) / std::fabs(mean);
    if (!std::isfinite(cov)) return std::nullopt;
    return cov;
}

}  // namespace

AcceptabilitySettings LoadAcceptabilitySettings(Profile& profile) {
    AcceptabilitySettings s;
    for (const DoubleKey& k : kDoubleKeys) {
        double value = 0;
        if (ParseDouble(profile.GetString(kAcceptabilitySection, k.key, ""), value) &&
            std::isfinite(value))
            s.*k.field = value;
    }
    for (const IntKey& k : kIntKeys) {
        double value = 0;
        if (ParseDouble(profile.GetString(kAcceptabilitySection, k.key, ""), value) &&
            std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e6)
            s.*k.field = static_cast<int>(value);
    }
    if (!ValidateAcceptabilitySettings(s).empty()) return AcceptabilitySettings{};
    return s;
}

void SaveAcceptabilitySettings(Profile& profile, const AcceptabilitySettings& settings) {
    for (const DoubleKey& k : kDoubleKeys)
        profile.WriteString(kAcceptabilitySection, k.key, Format("%.17lg", settings.*k.field));
    for (const IntKey& k : kIntKeys)
        profile.WriteString(kAcceptabilitySection, k.key, Format("%d", settings.*k.field));
}

std::string ValidateAcceptabilitySettings(const AcceptabilitySettings& s) {
    for (const DoubleKey& k : kDoubleKeys)
        if (!std::isfinite(s.*k.field)) return "Every acceptability option must be a number.";
    if (!(s.coughFactor > 1)) return "The cough factor must be above 1.";
    if (!(s.closureSeconds > 0)) return "The closure duration must be above 0 s.";
    if (!(s.closurePercent > 0 && s.closurePercent < 100))
        return "The closure level must lie between 0 and 100 %.";
    if (!(s.leakFraction > 0)) return "The leak fraction must be above 0.";
    if (!(s.outlierMads > 0)) return "The outlier distance must be above 0 MADs.";
    if (!(s.outlierPercent >= 0)) return "The outlier percentage must not be negative.";
    if (s.minBreaths < 1) return "At least one accepted breath must be asked for.";
    if (!(s.minCoveragePercent >= 0 && s.minCoveragePercent <= 100))
        return "The minimum coverage must lie between 0 and 100 %.";
    if (s.minTrials < 1) return "At least one acceptable trial must be asked for.";
    if (!(s.covLimitAdultPercent > 0) || !(s.covLimitChildPercent > 0))
        return "The CoV limits must be above 0 %.";
    return "";
}

BreathSettings WithArtefactThresholds(BreathSettings b, const AcceptabilitySettings& s) {
    b.coughFactor = s.coughFactor;
    b.closureSeconds = s.closureSeconds;
    b.closurePercent = s.closurePercent;
    b.leakFraction = s.leakFraction;
    b.outlierMads = s.outlierMads;
    b.outlierPercent = s.outlierPercent;
    return b;
}

std::span<const char* const> BreathRefusalReasons() { return kReasons; }

TrialAcceptability AssessTrial(const BreathAnalysis& breaths, double durationSeconds,
                               const AcceptabilitySettings& settings) {
    TrialAcceptability t;
    t.breathsTotal = static_cast<int>(breaths.breaths.size());
    double acceptedSeconds = 0;
    std::vector<std::pair<std::string, int>> others;
    std::vector<int> counts(std::size(kReasons), 0);
    for (const Breath& b : breaths.breaths) {
        if (b.accepted) {
            ++t.breathsAccepted;
            acceptedSeconds += b.endTime - b.start;
            continue;
        }
        const auto known = std::find(std::begin(kReasons), std::end(kReasons), b.reason);
        if (known != std::end(kReasons)) {
            ++counts[static_cast<std::size_t>(known - std::begin(kReasons))];
            continue;
        }
        auto other = std::find_if(others.begin(), others.end(),
                                  [&b](const auto& o) { return o.first == b.reason; });
        if (other == others.end())
            others.emplace_back(b.reason, 1);
        else
            ++other->second;
    }
    for (std::size_t k = 0; k < counts.size(); ++k)
        if (counts[k] > 0) t.artefacts.emplace_back(kReasons[k], counts[k]);
    t.artefacts.insert(t.artefacts.end(), others.begin(), others.end());
    if (durationSeconds > 0 && std::isfinite(durationSeconds))
        t.acceptedFraction = std::clamp(acceptedSeconds / durationSeconds, 0.0, 1.0);
    t.acceptable = t.breathsAccepted >= settings.minBreaths &&
                   100.0 * t.acceptedFraction >= settings.minCoveragePercent;
    return t;
}

std::string TrialVerdictText(const TrialAcceptability& t, const AcceptabilitySettings& settings) {
    std::string text =
        Format("%s: %d of %d breaths", t.acceptable ? "acceptable" : "not acceptable",
               t.breathsAccepted, t.breathsTotal);
    if (t.acceptable) return text;
    for (const auto& [reason, count] : t.artefacts) text += Format(", %d ", count) + reason;
    if (t.breathsAccepted >= settings.minBreaths &&
        100.0 * t.acceptedFraction < settings.minCoveragePercent)
        text += Format("; accepted breaths cover %d %% of the trial",
                       static_cast<int>(std::floor(100.0 * t.acceptedFraction)));
    return text;
}

PhaseAcceptability AssessPhase(std::span<const PhaseTrial> trials, std::optional<double> ageYears,
                               const AcceptabilitySettings& settings) {
    PhaseAcceptability p;
    p.trialsNeeded = settings.minTrials;
    p.covLimit = ageYears && *ageYears < kAdultAgeYears ? settings.covLimitChildPercent
                                                        : settings.covLimitAdultPercent;
    std::vector<const PhaseTrial*> used;
    for (const PhaseTrial& t : trials) {
        if (!t.included) continue;
        ++p.trialsIncluded;
        if (!t.acceptable) continue;
        ++p.trialsAcceptable;
        if (t.rLow && std::isfinite(*t.rLow)) used.push_back(&t);
    }
    std::vector<double> values;
    for (const PhaseTrial* t : used) values.push_back(*t->rLow);
    p.covRLow = Cov(values);
    if (p.covRLow && *p.covRLow > p.covLimit) {
        std::optional<double> lowest;
        for (std::size_t k = 0; k < used.size(); ++k) {
            std::vector<double> others;
            for (std::size_t j = 0; j < used.size(); ++j)
                if (j != k) others.push_back(values[j]);
            const std::optional<double> without = Cov(others);
            if (without && (!lowest || *without < *lowest)) {
                lowest = without;
                p.mostDifferentTrial = used[k]->number;
            }
        }
    }
    p.acceptable = p.trialsAcceptable >= p.trialsNeeded && p.covRLow && *p.covRLow <= p.covLimit;
    return p;
}

std::string PhaseVerdictText(const PhaseAcceptability& p, double lowHz) {
    const std::string r = Format("R%lg", lowHz);
    if (p.acceptable)
        return Format("Phase acceptable: %d trials, CoV ", p.trialsAcceptable) + r +
               Format(" %.1f %%", *p.covRLow);
    if (p.trialsAcceptable < p.trialsNeeded)
        return Format("Not yet acceptable: %d of %d acceptable trials; record another trial",
                      p.trialsAcceptable, p.trialsNeeded);
    if (!p.covRLow)
        return "Not yet acceptable: no CoV " + r +
               " over the acceptable trials; record another trial";
    std::string text =
        "Not yet acceptable: CoV " + r + Format(" %.1f %% above %lg %%", *p.covRLow, p.covLimit);
    if (p.mostDifferentTrial)
        text += Format(" \u2014 trial %d differs most", *p.mostDifferentTrial);
    return text + "; record another trial";
}

}  // namespace pelmor
