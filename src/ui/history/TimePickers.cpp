/*
 * Moves a time stamp in seconds into a date picker and a time picker through its local calendar
 * fields, and reads the pair back into a stamp.
 */
#include "ui/history/TimePickers.h"

#include <QDateEdit>
#include <QTimeEdit>
#include <algorithm>

#include "core/model/DateTimeField.h"

void SetTimePickers(int64_t seconds, QDateEdit* date, QTimeEdit* time) {
    const LocalDateTime f = LocalDateTimeOf(seconds);
    // Clamping the year to 1..9999 and raising fields below their minimum keeps the QDate and
    // QTime valid.
    const int year = static_cast<int>(std::clamp<int64_t>(f.year, 1, 9999));
    date->setDate(QDate(year, std::max(f.month, 1), std::max(f.day, 1)));
    time->setTime(QTime(std::max(f.hour, 0), std::max(f.minute, 0), std::max(f.second, 0)));
}

int64_t ReadTimePickers(const QDateEdit* date, const QTimeEdit* time) {
    const QDate d = date->date();
    const QTime t = time->time();
    return LocalToEpoch(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}
