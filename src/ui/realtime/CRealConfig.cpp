/*
 * Builds the chart options popup of the real-time window from a copy of RealtimeOptions and writes
 * the user's choices back into that copy. The check boxes are read only in accept. The background
 * colour goes into the copy as soon as a swatch double-click picks one. Options() hands the copy
 * out. Colour picking goes through the replaceable pickColour, so the swatch path can run without
 * a dialog.
 */
#include "ui/realtime/CRealConfig.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "core/model/Texts.h"
#include "ui/realtime/RealtimeChartRenderer.h"
#include "ui/skin/ColorRef.h"

// The background swatch (control 1037): filled with the chosen colour, reports double-clicks.
class CColourSwatch : public QWidget {
public:
    explicit CColourSwatch(QWidget* parent) : QWidget(parent) {}
    QColor colour;
    std::function<void()> onDoubleClick;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colour);
        p.setPen(Qt::black);
        // The rectangle is shrunk by one pixel so the outline's right and bottom edges fall inside
        // the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
    }
};

namespace {
QString Text(TextId id) {
    return QString::fromUtf8(Tx(id));
}
}  // namespace

CRealConfig::CRealConfig(const RealtimeOptions& options, QWidget* parent)
    : CPopDlgFrame(Text(TextId::RealConfigTitle), parent), options_(options) {
    setObjectName("144");
    resize(250, 200);
    const QRect area = ContentRect();
    // Controls are placed from the frame's content area, 20 pixels in from its left and 12 down
    // from its top.
    const int left = area.left() + 20, top = area.top() + 12;

    axes_ = new QCheckBox(Text(TextId::RealConfigAxes), this);
    axes_->setObjectName("1035");
    axes_->setChecked(options.showAxes != 0);
    axes_->setGeometry(left, top, area.width() - 40, 22);
    values_ = new QCheckBox(Text(TextId::RealConfigValues), this);
    values_->setObjectName("1036");
    values_->setChecked(options.showValues != 0);
    values_->setGeometry(left, top + 28, area.width() - 40, 22);

    auto* label = new QLabel(Text(TextId::RealConfigBackground), this);
    label->setGeometry(left, top + 60, 80, 22);
    swatch_ = new CColourSwatch(this);
    swatch_->setObjectName("1037");
    swatch_->colour = ColorFromRef(options.backgroundColour);
    swatch_->setGeometry(left + 84, top + 60, 60, 22);
    swatch_->onDoubleClick = [this] { ChooseBackground(); };

    ok_ = new QPushButton(Text(TextId::RealConfigOk), this);
    ok_->setObjectName("1038");
    ok_->setDefault(true);
    // Centred: half of the 80-pixel width lies left of the middle, and the button sits 40 pixels
    // above the content bottom.
    ok_->setGeometry(area.left() + area.width() / 2 - 40, area.bottom() - 40, 80, 28);
    connect(ok_, &QPushButton::clicked, this, &CRealConfig::accept);

    // An invalid colour from getColor means the dialog was cancelled, and *colour is left
    // untouched.
    pickColour = [this](QColor* colour) {
        const QColor chosen = QColorDialog::getColor(*colour, this);
        if (!chosen.isValid()) return false;
        *colour = chosen;
        return true;
    };
}

QColor CRealConfig::SwatchColour() const {
    return swatch_->colour;
}

void CRealConfig::ChooseBackground() {
    QColor colour = swatch_->colour;
    // A missing picker or a cancel leaves both the swatch and the options unchanged.
    if (!pickColour || !pickColour(&colour)) return;
    swatch_->colour = colour;
    // The colour is stored in the options as its colour reference at once; accept never touches
    // it.
    options_.backgroundColour = RefFromColor(colour);
    swatch_->update();
}

void CRealConfig::accept() {
    options_.showAxes = axes_->isChecked() ? 1 : 0;
    options_.showValues = values_->isChecked() ? 1 : 0;
    CPopDlgFrame::accept();
}
