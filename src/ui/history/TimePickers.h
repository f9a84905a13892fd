#pragma once

#include <cstdint>

class QDateEdit;
class QTimeEdit;

// A date picker and a time picker that together hold one local time, as the query and print dialogs
// show their start and end. Window thread only.

// Shows a time stamp; a year beyond what a date picker holds shows as its nearest end.
void SetTimePickers(int64_t seconds, QDateEdit* date, QTimeEdit* time);
// The time stamp of the local date and time the pickers show.
int64_t ReadTimePickers(const QDateEdit* date, const QTimeEdit* time);
