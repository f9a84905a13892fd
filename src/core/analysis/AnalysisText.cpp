#include "core/analysis/AnalysisText.h"
