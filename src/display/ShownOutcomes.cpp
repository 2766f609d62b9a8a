#include "display/ShownOutcomes.h"

#include "core/NumberFormat.h"

namespace pelmor {

ShownQuantity OutcomeQuantity(Outcome o) {
    if (o == Outcome::Ax) return ShownQuantity::Area;
    if (o == Outcome::Fres) return ShownQuantity::Frequency;
    return ShownQuantity::Impedance;
}

OutcomeTable ShownOutcomeTable(const OutcomeReport& report, std::optional<ImpedanceUnit> measured,
                               ImpedanceUnit display,
                               const std::optional<ReferenceReport>& reference, bool unitTitles) {
    const std::optional<ImpedanceUnit> shown =
        measured ? std::optional<ImpedanceUnit>(display) : std::nullopt;
    auto text = [&](Outcome o, double v) {
        if (o == Outcome::MinCoherence) return FormatRounded(v, 3);
        const ShownQuantity q = OutcomeQuantity(o);
        if (q != ShownQuantity::Frequency && measured) v = ConvertImpedance(v, *measured, display);
        return FormatShown(v, q, shown);
    };
    OutcomeTextFormat format;
    format.value = text;
    format.percent = [](double v) { return FormatShown(v, ShownQuantity::Percent); };
    format.title = [&](Outcome o, const std::string& title) {
        if (o == Outcome::MinCoherence || !unitTitles) return title;
        return title + " [" + ShownUnit(OutcomeQuantity(o), shown) + "]";
    };
    OutcomeTable table = BuildOutcomeTable(report, format);
    if (!reference) return table;

    const std::size_t meanRow = 1 + report.current.results.size();
    const std::size_t width = 1 + kOutcomeCount;
    std::vector<TableRow> rows;
    if (!reference->message.empty()) {
        rows.push_back({{reference->set}, {reference->message}});
    } else {
        const char* titles[] = {"Pred", "LLN", "ULN", "z", "%Pred"};
        for (const char* t : titles) {
            rows.emplace_back(width);
            rows.back()[0].text = t;
        }
        for (const ReferenceResult& r : reference->outcomes) {
            if (!r.outcome || !r.message.empty()) continue;
            const std::size_t c = 1 + static_cast<std::size_t>(*r.outcome);
            const ReferenceValue& v = r.value;
            auto cell = [&](std::optional<double> x) { return x ? text(*r.outcome, *x) : ""; };
            rows[0][c].text = cell(v.predicted);
            rows[1][c].text = cell(v.lln);
            rows[2][c].text = cell(v.uln);
            rows[3][c].text = v.z ? FormatShown(*v.z, ShownQuantity::ZScore) : "";
            rows[4][c].text = v.percentPredicted ? FormatShown(*v.percentPredicted,
                                                               ShownQuantity::PercentPredicted)
                                                 : "";
            if (v.beyond) {
                for (TableCell* flagged : {&table.grid[meanRow][c], &rows[3][c]}) {
                    flagged->text += "!";
                    flagged->flagged = true;
                }
            }
        }
        if (reference->outsideRange)
            rows.push_back({{reference->set}, {"outside the reference range"}});
        for (const ReferenceResult& r : reference->outcomes)
            if (!r.message.empty()) rows.push_back({{r.name}, {r.message}});
    }
    table.grid.insert(table.grid.begin() + static_cast<long>(meanRow) + 1, rows.begin(),
                      rows.end());
    return table;
}

std::string ShownUnitsSentence(std::optional<ImpedanceUnit> shown) {
    return "R and X in " + ShownUnit(ShownQuantity::Impedance, shown) + ", AX in " +
           ShownUnit(ShownQuantity::Area, shown) + ", Fres in Hz";
}

}  // namespace pelmor
