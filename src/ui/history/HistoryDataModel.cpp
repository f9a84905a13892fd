/*
 * Shows a range of the history set's records as a flat table whose cells are formatted only when a
 * view asks for them, reading the set under its mutex. InitColumns rebuilds the headers from the
 * set's channels and drops all rows. Fill selects records first..last, clamped to what the set
 * holds. Clear drops the rows but keeps the columns and first_. Each of these wraps its change in
 * begin/endResetModel, so attached views fetch everything again.
 */
#include "ui/history/HistoryDataModel.h"

#include <algorithm>
#include <mutex>

#include "core/history/HistoryDataSet.h"
#include "core/model/DeviceContext.h"
#include "ui/history/HistoryTexts.h"

HistoryDataModel::HistoryDataModel(HistoryDataSet& set, UnitTable& units, QObject* parent)
    : QAbstractTableModel(parent), set_(set), units_(units) {
    InitColumns();
}

void HistoryDataModel::InitColumns() {
    beginResetModel();
    rows_ = 0;
    headers_ = {HistoryTexts::Text(TextId::HistDataIndex), HistoryTexts::Text(TextId::HistDataTime)};
    {
        // The lock is held while the channel list is walked, so headers_ matches one consistent
        // set of channels.
        std::lock_guard<std::mutex> lock(set_.Mutex());
        for (const ChannelSeries& c : set_.channels) {
            const std::string unit = units_.Lookup(c.unitCode);
            // Channel columns are numbered from 1 (channelNumber + 1) and carry the unit text
            // looked up from the channel's unit code.
            headers_ << QString::fromStdString(
                FormatText(Tx(TextId::HistDataChannel), c.channelNumber + 1, unit.c_str()));
        }
    }
    endResetModel();
}

void HistoryDataModel::Fill(int first, int last) {
    beginResetModel();
    {
        std::lock_guard<std::mutex> lock(set_.Mutex());
        // Rows never reach past the records, whatever the range says.
        last = std::min(last, set_.recordCount - 1);
        // For example, Fill(-5, 10) on 8 records gives first_ 0 and 8 rows, while Fill(5, 3) gives
        // no rows.
        first_ = std::max(first, 0);
        rows_ = last >= first_ ? last - first_ + 1 : 0;
    }
    endResetModel();
}

void HistoryDataModel::Clear() {
    beginResetModel();
    rows_ = 0;
    endResetModel();
}

int HistoryDataModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int HistoryDataModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant HistoryDataModel::data(const QModelIndex& index, int role) const {
    // Centre alignment is answered for every index, before any validity or range check.
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignCenter);
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_) return {};
    const int column = index.column();
    // The index column needs no lock. It counts rows of the range from 1, not record numbers of
    // the set.
    if (column == 0) return QString::number(index.row() + 1);
    std::lock_guard<std::mutex> lock(set_.Mutex());
    const int record = first_ + index.row();
    if (record >= set_.recordCount) return {};  // the set was emptied under the view
    if (column == 1) return HistoryTexts::Time(set_.timestamps[record]);
    const int channel = column - 2;
    // Headers are built by InitColumns, so a column past the set's current channels yields an
    // empty cell instead of an out-of-range read.
    if (channel >= static_cast<int>(set_.channels.size())) return {};
    return HistoryTexts::Value(set_.channels[channel].values[record]);
}

QVariant HistoryDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section < headers_.size())
        return headers_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}
