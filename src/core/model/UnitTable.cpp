/*
 * Holds the fixed unit-code table and guards every read, count and copy with the table's own
 * mutex.
 */
#include "core/model/UnitTable.h"

#include <utility>

UnitTable::UnitTable()
    : units_{{0, ""},      {1, "℃"},      {2, "×100度"}, {3, "千度"}, {4, "%RH"},  {5, "PH值"},
             {6, "KLux"},  {7, "MPa"},     {8, "KPa"},      {9, "Pa"},   {10, "KV"},  {11, "V"},
             {12, "mV"},   {13, "A"},      {14, "mA"},      {15, "次数"}, {16, "PPM"}, {17, "10PPM"},
             {18, "KPPM"}, {19, "立方米/小时"}, {20, "米/秒"}, {21, "弧度"}, {22, "分贝"}, {32, "℉"},
             {42, "KV"},   {43, "V"},      {44, "mV"},      {45, "A"},   {46, "mA"}} {}

std::string UnitTable::Lookup(int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    // operator[] inserts an empty text for an unknown code, so Lookup grows the table; this is why
    // it cannot be const, and Size then counts such codes.
    return units_[code];
}

bool UnitTable::Contains(int code) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return units_.count(code) != 0;
}

size_t UnitTable::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return units_.size();
}

UnitTable::UnitTable(const UnitTable& other) {
    std::lock_guard<std::mutex> lock(other.mutex_);
    units_ = other.units_;
}

UnitTable& UnitTable::operator=(const UnitTable& other) {
    if (this == &other) return *this;
    // The other table is copied under its lock first, and the copy is assigned under this table's
    // lock, so the two locks are never held at once.
    std::map<int, std::string> copy;
    {
        std::lock_guard<std::mutex> lock(other.mutex_);
        copy = other.units_;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    units_ = std::move(copy);
    return *this;
}
