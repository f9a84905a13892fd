#pragma once

#include <string>
#include <vector>

#include "core/analysis/RecordingAnalysis.h"

class UnitTable;

// The figures of an analysis as lines of text in the edition's language: what the analysis popup's
// "copy as text" copies and what zorva-cli summary prints without --json.
std::vector<std::string> AnalysisTextLines(const RecordingAnalysis& analysis, UnitTable& units);
// A figure as every view shows it: one decimal.
std::string AnalysisFigureText(double value);
