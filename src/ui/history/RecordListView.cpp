/*
 * Shows a record model of any length in a table that only ever holds a sliding window of a page
 * plus two rows. ListWindowModel exposes the source rows top..top+rows and passes data and
 * vertical headers through with that offset. RecordListView tracks the first shown record (top_)
 * and the selected record (current_) in source terms. It drives the vertical scroll bar in
 * records, and turns keys, scroll requests and bar moves into a new window through ShowWindow.
 * syncing_ marks changes the view makes itself, so the base table's resulting bar and
 * current-index callbacks do not feed back into the window or current_.
 */
#include "ui/history/RecordListView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstdint>

ListWindowModel::ListWindowModel(QAbstractItemModel& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
    // The source's reset is forwarded as this model's reset, so views see a single reset around
    // it.
    connect(&source_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&source_, &QAbstractItemModel::modelReset, this, [this] {
        top_ = 0;
        endResetModel();
        // This is emitted after endResetModel, so the view's handler already sees the new row
        // count.
        emit sourceReset();
    });
    connect(&source_, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

int ListWindowModel::Shown(int top, int rows) const {
    // For example, a 100-row source with top 95 and 12 rows shows 5, and top 120 shows 0.
    return std::clamp(source_.rowCount() - top, 0, rows);
}

void ListWindowModel::SetWindow(int top, int rows) {
    if (top == top_ && rows == rows_) return;
    // A change in the number of shown rows needs a reset because rows appear or vanish;
    // dataChanged only covers a count that stays the same.
    if (Shown(top, rows) != Shown(top_, rows_)) {
        beginResetModel();
        top_ = top;
        rows_ = rows;
        endResetModel();
        return;
    }
    top_ = top;
    rows_ = rows;
    // Same rows, other records: the texts change, nothing else does.
    if (const int shown = Shown(top_, rows_); shown > 0)
        emit dataChanged(index(0, 0), index(shown - 1, columnCount() - 1), {Qt::DisplayRole});
}

int ListWindowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Shown(top_, rows_);
}

int ListWindowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : source_.columnCount();
}

QVariant ListWindowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    return source_.data(source_.index(top_ + index.row(), index.column()), role);
}

QVariant ListWindowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical sections are offset by top_, so row headers are asked for by source row.
    return source_.headerData(orientation == Qt::Vertical ? top_ + section : section, orientation, role);
}

RecordListView::RecordListView(QAbstractItemModel& records, QWidget* parent)
    : CListCtrlCl(parent), window_(new ListWindowModel(records, this)) {
    setModel(window_);
    // After a source reset, the selection is dropped and the window goes back to the first record.
    connect(window_, &ListWindowModel::sourceReset, this, [this] {
        current_ = -1;
        ShowWindow(0);
    });
}

int RecordListView::PageRows() const {
    // This counts whole rows that fit, at least 1. For example, a 250-pixel viewport with 24-pixel
    // rows gives 10.
    return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
}

int RecordListView::MaxTop() const {
    return std::max(0, window_->SourceRows() - PageRows());
}

void RecordListView::SetTopRecord(int top) {
    ShowWindow(top);
}

void RecordListView::SetCurrentRecord(int record) {
    const int last = window_->SourceRows() - 1;
    if (last < 0) return;
    current_ = std::clamp(record, 0, last);
    const int top = TopRecord(), page = PageRows();
    // A record above the window becomes the top row, and one below the page becomes the bottom
    // row. Otherwise the window stays: with top 20, a page of 10 and record 35, the new top is 26.
    ShowWindow(current_ < top ? current_ : current_ >= top + page ? current_ - page + 1 : top);
}

void RecordListView::ShowWindow(int top) {
    const int maxTop = MaxTop();
    top_ = std::clamp(top, 0, maxTop);
    // As a table scrolled by rows shows its end: the last record's bottom on the viewport's bottom.
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    int first = top_, offset = 0;
    if (maxTop > 0 && top_ == maxTop) {
        // For example, 100 records of 24 pixels in a 250-pixel viewport hide 2150 pixels, giving
        // first 89 and offset 14. The 64-bit product cannot overflow for large record counts.
        const int64_t hidden = int64_t{window_->SourceRows()} * rowHeight - viewport()->height();
        first = static_cast<int>(hidden / rowHeight);
        offset = static_cast<int>(hidden - int64_t{first} * rowHeight);
    }
    // The flag is saved and restored rather than cleared, because ShowWindow is also reached from
    // code that has already set it.
    const bool was = syncing_;
    syncing_ = true;
    // Rows enough for a part row at the top and at the bottom.
    window_->SetWindow(first, PageRows() + 2);
    offset_ = offset;
    // The header offset shifts the window's rows up by the part row that is cut off at the top.
    verticalHeader()->setOffset(offset_);
    const int row = current_ - first;
    // Only a selected record inside the window gets a current index. The column stays where it
    // was, or becomes 0 when none is current.
    if (current_ >= 0 && row >= 0 && row < window_->rowCount()) {
        const int column = std::max(currentIndex().column(), 0);
        selectionModel()->setCurrentIndex(window_->index(row, column),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selectionModel()->clear();
    }
    syncing_ = was;
    SyncScrollBar();
    viewport()->update();
}

void RecordListView::SyncScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const bool was = syncing_;
    syncing_ = true;
    // The bar spans records, not pixels, and its value is the top record.
    bar->setRange(0, MaxTop());
    bar->setPageStep(PageRows());
    bar->setSingleStep(1);
    bar->setValue(TopRecord());
    syncing_ = was;
}

void RecordListView::updateGeometries() {
    // The table sets the bar and the rows' offset for the window's rows; the bar is for all records.
    const bool was = syncing_;
    syncing_ = true;
    // The base class sizes the bar for the window's rows only. Doing this under syncing_ stops
    // that from moving the window, and the offset and record-based bar are put back afterwards.
    CListCtrlCl::updateGeometries();
    syncing_ = was;
    verticalHeader()->setOffset(offset_);
    SyncScrollBar();
}

void RecordListView::resizeEvent(QResizeEvent* event) {
    CListCtrlCl::resizeEvent(event);
    // Page size and MaxTop depend on the viewport height, so the window is clamped and rebuilt
    // after each resize.
    ShowWindow(TopRecord());
}

void RecordListView::keyPressEvent(QKeyEvent* event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int page = PageRows();
    // With no selected record, a move selects the first record shown, as the table does.
    const int from = current_ < 0 ? TopRecord() : current_;
    const int moved = current_ < 0 ? 0 : 1;
    int to;
    switch (event->key()) {
        case Qt::Key_Up:
            to = from - moved;
            break;
        case Qt::Key_Down:
            to = from + moved;
            break;
        case Qt::Key_PageUp:
            to = from - moved * page;
            break;
        case Qt::Key_PageDown:
            to = from + moved * page;
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            // Without Ctrl they move across the columns of the row, which the table does itself.
            if (!control) {
                CListCtrlCl::keyPressEvent(event);
                return;
            }
            // Ctrl+End on an empty source gives -1, which SetCurrentRecord ignores.
            to = event->key() == Qt::Key_Home ? 0 : window_->SourceRows() - 1;
            break;
        default:
            CListCtrlCl::keyPressEvent(event);
            return;
    }
    SetCurrentRecord(to);
    event->accept();
}

void RecordListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) return;
    int row = index.row();
    if (!syncing_) {
        // Into view by moving the window; the table then only scrolls across.
        const int record = window_->Top() + row;
        const int page = PageRows();
        if (record < top_) ShowWindow(record);
        if (record >= top_ + page) ShowWindow(record - page + 1);
        // The window may have moved just above, so the row is recomputed against its new top and
        // clamped into the shown rows.
        row = std::clamp(record - window_->Top(), 0, std::max(window_->rowCount() - 1, 0));
    }
    const bool was = syncing_;
    syncing_ = true;
    // The base call runs under syncing_, so any vertical scroll it makes does not move the window.
    CListCtrlCl::scrollTo(window_->index(row, index.column()), hint);
    syncing_ = was;
    SyncScrollBar();
}

void RecordListView::scrollContentsBy(int dx, int dy) {
    // The rows never move in the viewport: the window moves over the records instead.
    (void)dy;
    if (dx) CListCtrlCl::scrollContentsBy(dx, 0);
}

void RecordListView::verticalScrollbarValueChanged(int value) {
    if (!syncing_) ShowWindow(value);
}

void RecordListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Only index changes made by the user are mapped to a record; ShowWindow sets current_ itself
    // before it moves the index.
    if (!syncing_) current_ = current.isValid() ? window_->Top() + current.row() : -1;
    CListCtrlCl::currentChanged(current, previous);
}
