// The outcome commands of the Impedance menu: "Outcome options", "Units and reference values"
// and "Outcomes…" with its baseline buttons.
#include "clinical/ReferenceValues.h"
#include "clinical/Units.h"
#include "display/ShownOutcomes.h"
#include "export/OutcomeTables.h"
#include "export/TextHandoff.h"
#include "gui/CMainFrame.h"
#include "gui/CommandIds.h"
#include "gui/dialogs/COutcomeOptionsDlg.h"
#include "gui/dialogs/COutcomesDlg.h"
#include "gui/dialogs/CUnitsDlg.h"
#include "sessions/SessionResults.h"

namespace pelmor {

void CMainFrame::DefineOutcomeCommands() {
    CPelmorDoc& d = doc_;
    Define({cmd::OutcomeOptions,
            tr("Outcome options"),
            {},
            "",
            [this, &d] { EditOutcomeSettings(this, d.Services().profile); },
            {}});
    Define({cmd::UnitsOptions,
            QString::fromUtf8("Units and reference values\u2026"),
            {},
            "",
            [this, &d] { EditUnitsChoice(this, d.Services().profile); },
            {}});
    Define({cmd::Outcomes,
            QString::fromUtf8("Outcomes\u2026"),
            {},
            "",
            [this, &d] {
                auto report = [&d] {
                    const OutcomeSettings s = LoadOutcomeSettings(d.Services().profile);
                    const auto* base = d.OutcomeBaseline() ? &*d.OutcomeBaseline() : nullptr;
                    return StoredOutcomeReport(d.Stored(), base, s);
                };
                auto text = [report] { return BuildOutcomeTable(report()); };
                OutcomesDlgActions a;
                a.table = [this, &d, report] {
                    const OutcomeReport r = report();
                    const UnitSettings units = LoadUnitSettings(d.Services().profile);
                    // A session's trials are in the unit they were measured in.
                    const Session* session = OpenSession();
                    const std::optional<ImpedanceUnit> measured = MeasuredUnit(
                        session, d.Calculator().loadedCalibration.count > 0, units.calibration);
                    std::optional<ReferenceReport> reference;
                    if (session && !session->referenceSet.empty())
                        reference =
                            SessionReference(*session, r.current.statistics,
                                             LoadReferenceSets(ReferenceFolders()), r.settings);
                    return ShownOutcomeTable(r, measured, units.display, reference);
                };
                a.copy = [&d, text] {
                    CopyTextToClipboard(OutcomeTableText(text()), d.Services().shell);
                };
                a.openInSpreadsheet = [&d, text] {
                    OpenTextInSpreadsheet(OutcomeTableText(text()), d.Services().shell,
                                          d.Services().ui);
                };
                a.useAsBaseline = [&d] { d.UseMarkedAsOutcomeBaseline(); };
                a.clearBaseline = [&d] { d.ClearOutcomeBaseline(); };
                a.canUseAsBaseline = [&d] { return !MarkedStoredResults(d.Stored()).empty(); };
                a.hasBaseline = [&d] { return d.OutcomeBaseline().has_value(); };
                COutcomesDlg dialog(this, a);
                if (showOutcomes)
                    showOutcomes(dialog);
                else
                    dialog.exec();
            },
            [&d] { return d.Stored().count > 0; }});
}

}  // namespace pelmor
