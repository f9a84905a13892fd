/*
 * Draws each cell of CListCtrlCl directly instead of through the style. It asks the list for the
 * cell's resolved background, text colour and font, but uses the palette's highlight pair when the
 * row is selected. A check box is drawn with the style's indicator primitive, and the text is
 * centred in the part of the cell to its right.
 */
#include "ui/skin/ListCellDelegate.h"

#include <QApplication>
#include <QPainter>

#include "ui/skin/ListCtrlCl.h"

ListCellDelegate::ListCellDelegate(CListCtrlCl* list) : QStyledItemDelegate(list), list_(list) {}

void ListCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // Selection overrides every list, column and cell colour override.
    const bool selected = option.state & QStyle::State_Selected;
    const QColor back = selected ? option.palette.color(QPalette::Highlight)
                                 : list_->CellBackColor(index.column(), index.row());
    const QColor text = selected ? option.palette.color(QPalette::HighlightedText)
                                 : list_->CellTextColor(index.column(), index.row());
    painter->save();
    painter->fillRect(option.rect, back);
    QRect textRect = option.rect;
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        // The check box sits where the base delegate's click handling expects it.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        QStyleOptionViewItem box(opt);
        box.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        // Clears any check flags the option already carried, then sets exactly one from the model
        // value. Any value other than Checked or PartiallyChecked draws as unchecked.
        box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
        const auto state = static_cast<Qt::CheckState>(check.toInt());
        box.state |= state == Qt::Checked            ? QStyle::State_On
                     : state == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                     : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
        // The text area starts one pixel right of the indicator, so centring happens in the
        // remaining width only.
        textRect.setLeft(box.rect.right() + 1);
    }
    painter->setFont(list_->CellFont());
    painter->setPen(text);
    // Clipping to the cell keeps centred text that is wider than the cell out of the neighbouring
    // cells.
    painter->setClipRect(option.rect);
    painter->drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    // Restoring undoes the pen, font and clip set above before the view paints the next cell with
    // the same painter.
    painter->restore();
}
