/*
 * Sets up a read-only, single-row-selection table that uses the custom header and cell delegate.
 * It keeps colour overrides in hash maps keyed by model column or by (column, row). The delegate
 * calls CellBackColor, CellTextColor and CellFont at paint time, so each setter only stores its
 * value and repaints the viewport. Cell overrides persist until ClearCellColors; column overrides
 * are never removed here.
 */
#include "ui/skin/ListCtrlCl.h"

#include "ui/skin/HeaderCtrlCl.h"
#include "ui/skin/ListCellDelegate.h"

// The header is created with the list as its parent before setHorizontalHeader installs it, so
// header_ is valid from construction on.
CListCtrlCl::CListCtrlCl(QWidget* parent) : QTableView(parent), header_(new CHeaderCtrlCl(this)) {
    setHorizontalHeader(header_);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setItemDelegate(new ListCellDelegate(this));
    setGridStyle(Qt::SolidLine);
}

void CListCtrlCl::SetRowHeight(int height) {
    rowHeight_ = height;
    // A positive height fixes every row at exactly that value. The minimum section size is lowered
    // to 1 first, so a small height such as 10 is not raised to the header's minimum.
    if (height > 0) {
        verticalHeader()->setMinimumSectionSize(1);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultSectionSize(height);
    } else {
        // Zero or a negative height makes rows resizable again at the vertical header's own hinted
        // height.
        verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        verticalHeader()->setDefaultSectionSize(verticalHeader()->sizeHint().height());
    }
}

void CListCtrlCl::SetTextColor(const QColor& color) {
    textColor_ = color;
    viewport()->update();
}

void CListCtrlCl::SetFontHW(int height, int width) {
    fontHeight_ = height;
    fontWidth_ = width;
    viewport()->update();
}

void CListCtrlCl::SetColColor(int column, const QColor& color) {
    colBack_.insert(column, color);
    viewport()->update();
}

void CListCtrlCl::SetItemColor(int column, int row, const QColor& color) {
    // The key order is (column, row), matching the lookups in CellBackColor and CellTextColor.
    cellBack_.insert({column, row}, color);
    viewport()->update();
}

void CListCtrlCl::SetColTextColor(int column, const QColor& color) {
    colText_.insert(column, color);
    viewport()->update();
}

void CListCtrlCl::SetItemTextColor(int column, int row, const QColor& color) {
    cellText_.insert({column, row}, color);
    viewport()->update();
}

void CListCtrlCl::ClearCellColors() {
    cellBack_.clear();
    cellText_.clear();
    viewport()->update();
}

QColor CListCtrlCl::CellBackColor(int column, int row) const {
    // A cell override beats a column override, which beats the palette's Base colour. For example,
    // after SetColColor(2, red) and SetItemColor(2, 5, blue), row 5 of column 2 is blue and its
    // other rows are red.
    if (auto it = cellBack_.constFind({column, row}); it != cellBack_.cend()) return *it;
    return colBack_.value(column, palette().color(QPalette::Base));
}

QColor CListCtrlCl::CellTextColor(int column, int row) const {
    if (auto it = cellText_.constFind({column, row}); it != cellText_.cend()) return *it;
    // The same precedence applies to text colour, with the list-wide text colour as the last
    // fallback.
    return colText_.value(column, textColor_);
}

QFont CListCtrlCl::CellFont() const {
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(qMax(1, fontHeight_));
    // Uses the same stretch formula as the header: height 12 and width 6 give 6*200/12 = 100.
    if (fontWidth_ > 0) f.setStretch(qBound(1, fontWidth_ * 200 / qMax(1, fontHeight_), 4000));
    return f;
}
