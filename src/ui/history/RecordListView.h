#pragma once

#include <QAbstractTableModel>

#include "ui/skin/ListCtrlCl.h"

// The rows top..top + rows - 1 of a long model, renumbered from 0: what a RecordListView shows, so the
// view, its headers and its selection hold a screenful of rows whatever the model's length. Texts are
// the model's own, asked for with the model's row.
//
// Thread rule: window thread only.
class ListWindowModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ListWindowModel(QAbstractItemModel& source, QObject* parent = nullptr);

    // Shows source rows top.. , at most `rows` of them.
    void SetWindow(int top, int rows);
    int Top() const { return top_; }
    int SourceRows() const { return source_.rowCount(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The source was reset: its rows are new, the window starts at its first one.
    void sourceReset();

private:
    int Shown(int top, int rows) const;

    QAbstractItemModel& source_;
    int top_ = 0;
    int rows_ = 0;
};

// A report list over a model of any length (the history window's records): it shows the model through
// a ListWindowModel of one screenful and drives its vertical scroll bar itself, the bar's range being the
// model's rows. Wheel, arrows, PageUp/PageDown, Ctrl+Home/Ctrl+End, the thumb and resizing move the
// window; the selected row is kept as a model row, so it stays selected when scrolled off and back.
class RecordListView : public CListCtrlCl {
    Q_OBJECT

public:
    explicit RecordListView(QAbstractItemModel& records, QWidget* parent = nullptr);

    // The model row shown first, and the selected model row (-1 none).
    int TopRecord() const { return top_; }
    int CurrentRecord() const { return current_; }
    void SetTopRecord(int top);
    // Selects a model row and scrolls it into view.
    void SetCurrentRecord(int record);
    // Full rows the viewport holds (at least 1).
    int PageRows() const;

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void scrollContentsBy(int dx, int dy) override;
    void verticalScrollbarValueChanged(int value) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void ShowWindow(int top);
    void SyncScrollBar();
    int MaxTop() const;

    ListWindowModel* window_;
    // The scroll bar's value: the first record shown whole. At the bar's end the last record ends at
    // the bottom edge and the window starts a part row above.
    int top_ = 0;
    // Pixels of the window's first row above the viewport (a part row at the bar's end).
    int offset_ = 0;
    int current_ = -1;
    // Set while the view itself moves the bar or the selection: those changes are not the user's.
    bool syncing_ = false;
};
