/*
 * Builds the property panel's tree from the session's device context and keeps three of its lines
 * current. ShowProperties clears the tree and picks the history block in history mode or the
 * device block otherwise. It then adds each line BuildPropertyTree returns through AddLine. Only
 * in device mode are the work-status, record-count and remaining-time items remembered, so the
 * update event can rewrite them in place; in other modes those updates do nothing. resizeEvent
 * puts the title strip on top at its skin size, with the tree beneath it.
 */
#include "ui/app/PropertyBarDlg.h"

#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>

#include "core/model/DeviceContext.h"
#include "core/model/PropertyLines.h"
#include "session/LoggerSession.h"
#include "ui/app/AppEvents.h"
#include "ui/app/PropertyItemDelegate.h"
#include "ui/app/PropertyTitleDlg.h"
#include "ui/skin/ColorRef.h"

namespace {
constexpr int kTreeControlId = 1000;
}

CPropertyBarDlg::CPropertyBarDlg(LoggerSession& session, QWidget* parent)
    : QWidget(parent), session_(session) {
    title_ = new CPropertyTitleDlg(session_.Context(), this);
    connect(title_, &CPropertyTitleDlg::closeClicked, this, &CPropertyBarDlg::closeRequested);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QString::number(kTreeControlId));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setRootIsDecorated(true);
    tree_->setUniformRowHeights(true);
    // With uniform row heights, the delegate gives every row kItemHeight (20) pixels.
    tree_->setItemDelegate(new CPropertyItemDelegate(kItemHeight, tree_));
    tree_->setFocusPolicy(Qt::NoFocus);
    // Long lines scroll sideways instead of being cut short with an ellipsis.
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The panel starts in label-only mode, before any device block is filled.
    ShowProperties(kPanelLabels);
}

int CPropertyBarDlg::PanelWidth() const {
    return title_->SkinSize().width();
}

// Recursive: a null parent puts the item at the top level. If two lines share a role, the later
// one wins the remembered pointer. Expansion is set after the children exist.
QTreeWidgetItem* CPropertyBarDlg::AddLine(QTreeWidgetItem* parent, const PropertyLine& line, bool remember) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, QString::fromStdString(line.text));
    if (remember) {
        switch (line.role) {
            case PropertyLine::Role::WorkStatus:
                workStatusItem_ = item;
                break;
            case PropertyLine::Role::RecordCount:
                recordCountItem_ = item;
                break;
            case PropertyLine::Role::RemainingTime:
                remainingTimeItem_ = item;
                break;
            case PropertyLine::Role::None:
                break;
        }
    }
    for (const PropertyLine& child : line.children) AddLine(item, child, remember);
    item->setExpanded(line.expanded);
    return item;
}

void CPropertyBarDlg::ShowProperties(int mode) {
    tree_->clear();
    // clear() deletes the items, so the remembered pointers are reset at once rather than left
    // dangling.
    workStatusItem_ = recordCountItem_ = remainingTimeItem_ = nullptr;
    DeviceContext& context = session_.Context();
    // Only history mode reads historyParameters; label mode and device mode both read
    // deviceParameters.
    DeviceParameters& block = mode == kPanelHistory ? context.historyParameters : context.deviceParameters;
    const std::vector<PropertyLine> lines = BuildPropertyTree(mode, block, context.units);
    for (const PropertyLine& line : lines) AddLine(nullptr, line, mode == kPanelDevice);
    mode_ = mode;
    // A work status of 1 counts as recording.
    if (mode == kPanelDevice) emit recordStateShown(block.WorkStatus() == 1);
}

// The first argument is ignored. A nonzero second rewrites the work-status line; zero rewrites the
// record-count and remaining-time lines, as the real-time window's poll does with (0, 0).
int CPropertyBarDlg::OnPropertyUpdate(int, int second) {
    const DeviceParameters& block = session_.Context().deviceParameters;
    if (second != 0) {
        if (workStatusItem_) workStatusItem_->setText(0, QString::fromStdString(WorkStatusLine(block)));
    } else {
        if (recordCountItem_) recordCountItem_->setText(0, QString::fromStdString(RecordCountLine(block)));
        if (remainingTimeItem_)
            remainingTimeItem_->setText(0, QString::fromStdString(RemainingTimeLine(block)));
    }
    return 1;
}

bool CPropertyBarDlg::event(QEvent* event) {
    if (event->type() == kPropertyUpdateEvent) {
        // The cast relies on every event of type kPropertyUpdateEvent being a
        // CPropertyUpdateEvent.
        auto* update = static_cast<CPropertyUpdateEvent*>(event);
        OnPropertyUpdate(update->First(), update->Second());
        return true;
    }
    return QWidget::event(event);
}

void CPropertyBarDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize strip = title_->SkinSize();
    title_->setGeometry(0, 0, strip.width(), strip.height());
    // Example: at 300x600 with a 300x30 strip, the tree goes to (1, 31) with size 298x566.
    tree_->setGeometry(1, strip.height() + 1, width() - 2, height() - strip.height() - 4);
}

void CPropertyBarDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ColorFromRef(session_.Context().dialogBkColor));
}
