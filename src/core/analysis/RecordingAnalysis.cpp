#include "core/analysis/RecordingAnalysis.h"
