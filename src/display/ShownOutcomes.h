#pragma once

// The outcome table as people read it (the outcomes dialog, the report): values rounded for
// reading in the display unit with the units in the column titles, and with a reference report
// the rows "Pred", "LLN", "ULN", "z" and "%Pred" after the mean. The tables handed out keep full
// precision (export/OutcomeTables.h without a format).

#include <optional>

#include "analysis/Outcomes.h"
#include "clinical/ReferenceValues.h"
#include "clinical/Units.h"
#include "export/OutcomeTables.h"

namespace pelmor {

// The kind of number an outcome is: an impedance, a reactance area or a frequency.
ShownQuantity OutcomeQuantity(Outcome outcome);

// measured: the unit the impedance values are in, none when not calibrated (then they stay
// ratios and say so); display: the unit they are shown in. A mean beyond a limit of the
// reference is marked "!" and flagged, as its z. unitTitles: the column titles name the units
// (a page that names them once instead keeps the plain titles). The lowest coherence shows
// three decimals.
OutcomeTable ShownOutcomeTable(const OutcomeReport& report, std::optional<ImpedanceUnit> measured,
                               ImpedanceUnit display,
                               const std::optional<ReferenceReport>& reference = std::nullopt,
                               bool unitTitles = true);

// "R and X in kPa·s/L, AX in kPa/L, Fres in Hz" for the unit the values are shown in.
std::string ShownUnitsSentence(std::optional<ImpedanceUnit> shown);

}  // namespace pelmor
