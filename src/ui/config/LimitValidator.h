#pragma once

#include <QDoubleValidator>
#include <QLocale>

#include "core/config/WizardPages.h"

// An alarm limit as the logger can hold it: signed 16-bit tenths, so -3276.8 to 3276.7, with any
// number of decimals (the write cuts them toward zero). A keystroke that would leave the range is
// refused, rather than letting the write clamp a value the edit still shows. GUI thread only.
class LimitValidator : public QDoubleValidator {
public:
    explicit LimitValidator(QObject* parent = nullptr) : QDoubleValidator(parent) {
        setRange(kLowestLimit, kHighestLimit);  // the key file of zorva-cli has the same bounds
        setNotation(QDoubleValidator::StandardNotation);
        setLocale(QLocale::c());
    }

    State validate(QString& input, int& pos) const override {
        const State state = QDoubleValidator::validate(input, pos);
        if (state != Intermediate) return state;
        // More digits only move a number further from zero: out of range now is out of range for good.
        bool ok = false;
        const double value = locale().toDouble(input, &ok);
        return ok && (value < bottom() || value > top()) ? Invalid : state;
    }
};
