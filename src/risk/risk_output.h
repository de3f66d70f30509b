// The risk analysis as text: the JSON object and the CSV lines of `fermalux-cli risk`.
#pragma once

#include "risk_analysis.h"

#include <QString>

namespace fmx {

// {"ok": true, "runs": N, "seed": S, "currency": "EUR", "payback_years": Y, "failed_runs": F,
// ["first_failure": "...",] "drivers": [...], "cases": {"chp": {...}, "chp_heat": {...}, "biomethane": {...},
// "biomethane_ext_heat": {...}}} Each case has its figures (payback and IRR percentiles among them; a payback
// of never is null), "npv_curve" (the 0th to 100th percentile of the net present value) and "tornado". It
// also lists "break_even": per driver {"driver", "value", "npv", "low", "high", "edits"}, value and npv null
// when the net present value does not reach zero within [low, high], and then "jumps_at" where it jumps
// across zero without reaching it. Numbers are the shortest texts that read back as the same double; a figure
// that does not exist (a failed tornado end, statistics without a completed run) is null. A result that is
// not ok gives
// {"ok": false, "error": "..."}.
QString riskResultAsJson(const TRiskResult& result);
// The same figures as lines "path,value" under the header "path,value", the paths following the
// JSON keys (list entries numbered from 1): "cases.chp.tornado[1].npv_low,123".
QString riskResultAsCsv(const TRiskResult& result);

} // namespace fmx
