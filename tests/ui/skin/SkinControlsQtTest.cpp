/*
 * Drives the skinned controls through real widgets and grabbed pixels: button images per state and
 * press tracking, the list control's header shading, cell colours and check boxes, the popup
 * frame's nine-part drawing, and the message box. Popup frame tests write a small skin into a
 * temporary folder, load it with LoadPopupFrameSkin and only then build the dialog. Message and
 * menu tests swap in hooks to read what would have been shown, and restore the previous hook
 * before checking. init and cleanup pin the edition to Chinese around every test.
 */
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include "SkinFixture.h"
#include "ui/menus/SkinnedMenu.h"
#include "core/model/Edition.h"
#include "ui/skin/HeaderCtrlCl.h"
#include "ui/skin/ListCtrlCl.h"
#include "ui/skin/MsgBox.h"
#include "ui/skin/PopDlgFrame.h"
#include "ui/skin/PopupFrameSkin.h"
#include "ui/skin/ShowMessage.h"
#include "ui/skin/SkinButton.h"
#include "ui/skin/StaticEx.h"

namespace {

// Gives each of the nine frame zones its own colour; column 2, row 1 for instance gives (200, 120,
// 100).
QColor ZoneColor(int col, int row) {
    return QColor(40 + col * 80, 40 + row * 80, 100);
}

// A 30 x 30 frame whose nine parts (margins 5, 8, 6, 4) each have their own colour.
QImage NinePartFrame() {
    // The zone bounds come from the margins: x < 5 is the left column and x >= 30 - 6 = 24 the
    // right, while y < 8 is the top row and y >= 30 - 4 = 26 the bottom.
    QImage image(30, 30, QImage::Format_ARGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            image.setPixelColor(x, y, ZoneColor(x < 5 ? 0 : x >= 24 ? 2 : 1, y < 8 ? 0 : y >= 26 ? 2 : 1));
    return image;
}

}  // namespace

class SkinControlsQtTest : public QObject {
    Q_OBJECT
private slots:
    void init() { SetEdition(Edition::Chinese); }
    void cleanup() { SetEdition(Edition::Chinese); }

    void buttonChoosesImageByState_data();
    void buttonChoosesImageByState();
    void pressMovingOutAndReleasingDoesNotClick();
    void headerRowsDarkenByStepAndClampAtZero();
    void cellColoursFollowListColumnCell();
    void checkableCellShowsAndTogglesItsCheckBox();
    void popupFrameDrawsNinePartsAndPlacesControls();
    void popupWithoutFrameImageIsPlain();
    void popupDragsFromAnyPointOfItsSurface();
    void messageBoxClosesWithOkOrCloseButton();
    void showMessageHookReceivesTextInsteadOfBox();
    void menuReturnsChosenEnabledIdOrZero_data();
    void menuReturnsChosenEnabledIdOrZero();
    void realMenuGraysChecksAndReturnsClickedId_data();
    void realMenuGraysChecksAndReturnsClickedId();
};

void SkinControlsQtTest::buttonChoosesImageByState_data() {
    QTest::addColumn<bool>("withDisabledImage");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("down");
    QTest::addColumn<QColor>("expected");
    // The third image, green, is never expected in any row; the rows pick among normal red,
    // pressed blue and disabled yellow.
    QTest::newRow("normal") << true << true << false << QColor(Qt::red);
    QTest::newRow("pressed") << true << true << true << QColor(Qt::blue);
    QTest::newRow("disabled image") << true << false << false << QColor(Qt::yellow);
    // With no disabled image, a disabled button falls back to the normal image rather than drawing
    // nothing.
    QTest::newRow("no disabled image shows normal") << false << false << false << QColor(Qt::red);
}

void SkinControlsQtTest::buttonChoosesImageByState() {
    QFETCH(bool, withDisabledImage);
    QFETCH(bool, enabled);
    QFETCH(bool, down);
    QFETCH(QColor, expected);
    CxSkinButton button(nullptr, 1141);
    button.SetSkin(SolidImage(4, 4, Qt::red), SolidImage(4, 4, Qt::blue), SolidImage(4, 4, Qt::green),
                   withDisabledImage ? SolidImage(4, 4, Qt::yellow) : QImage());
    button.resize(20, 12);
    button.setEnabled(enabled);
    button.setDown(down);
    const QImage shot = button.grab().toImage();
    // Drawn stretched over the whole button.
    QCOMPARE(shot.pixelColor(0, 0), expected);
    // The 4 x 4 images are drawn stretched over the 20 x 12 button, so both opposite corners must
    // show the chosen colour.
    QCOMPARE(shot.pixelColor(19, 11), expected);
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
}

void SkinControlsQtTest::pressMovingOutAndReleasingDoesNotClick() {
    QWidget owner;
    owner.resize(100, 60);
    auto* button = new CxSkinButton(&owner, 1140);
    button->setGeometry(10, 10, 30, 20);
    button->SetSkin(SolidImage(4, 4, Qt::red), SolidImage(4, 4, Qt::blue), SolidImage(4, 4, Qt::green),
                    QImage());
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QSignalSpy commands(button, &CxSkinButton::Command);

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(15, 10));
    // The pointers are compared, so the current image must be the very pressed image object, not
    // just one that looks the same.
    QCOMPARE(&button->CurrentImage(), &button->PressedImage());
    // (60, 40) lies outside the 30 x 20 button, so the button stops showing as down but still
    // tracks the press, and moving back to (15, 10) shows it down again.
    QTest::mouseMove(button, QPoint(60, 40));
    QVERIFY(!button->isDown());
    QTest::mouseMove(button, QPoint(15, 10));
    QVERIFY(button->isDown());
    QCOMPARE(&button->CurrentImage(), &button->PressedImage());
    QTest::mouseMove(button, QPoint(60, 40));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(60, 40));
    // Releasing outside the button cancels the press, so no Command is emitted.
    QCOMPARE(commands.size(), 0);

    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(15, 10));
    QCOMPARE(commands.size(), 1);
    // Command carries the id the button was built with.
    QCOMPARE(commands.first().first().toInt(), 1140);
    // A disabled button ignores the mouse.
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(15, 10));
    QCOMPARE(commands.size(), 1);
}

void SkinControlsQtTest::headerRowsDarkenByStepAndClampAtZero() {
    CListCtrlCl list;
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({"", ""});
    list.setModel(&model);
    list.Header()->SetHeightFactor(2.0);  // tall enough for the components to reach 0
    list.setColumnWidth(0, 40);
    list.setColumnWidth(1, 40);
    list.resize(200, 120);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QImage shot = list.Header()->grab().toImage();
    // The blue component, the last to reach zero, gets there only at row 30 (235 - 8 * 30 < 0), so
    // a header taller than 30 rows shows the clamp for all three components.
    QVERIFY(shot.height() > 30);
    // x = 150 lies past both 40-pixel columns, so the empty header area beyond the last column
    // must be shaded too.
    for (int x : {2, 60, 150}) {  // first column, second column, right of the last column
        for (int y = 0; y < shot.height(); ++y) {
            // Each row is 8 darker per component and never below zero: row 22 gives (0, 23, 59),
            // since 171 - 176 is clamped to 0.
            const QColor expected(qMax(0, 171 - 8 * y), qMax(0, 199 - 8 * y), qMax(0, 235 - 8 * y));
            if (shot.pixelColor(x, y) != expected)
                QFAIL(qPrintable(QString("row %1 at x %2 is %3, expected %4")
                                     .arg(y)
                                     .arg(x)
                                     .arg(shot.pixelColor(x, y).name(), expected.name())));
        }
    }
}

void SkinControlsQtTest::cellColoursFollowListColumnCell() {
    CListCtrlCl list;
    QStandardItemModel model(2, 2);
    list.setModel(&model);
    list.SetRowHeight(20);
    list.resize(300, 200);
    const QColor base = list.palette().color(QPalette::Base);
    list.SetColColor(1, QColor(10, 20, 30));
    list.SetItemColor(1, 1, QColor(200, 100, 50));
    // As the expected cells show, these calls take the column first: (1, 1) replaces column 1's
    // colour in row 1, and (0, 1) colours column 0, row 1, which has no column colour.
    list.SetItemColor(0, 1, QColor(1, 2, 3));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.rowHeight(0), 20);
    const QImage shot = list.viewport()->grab().toImage();
    const struct {
        int column, row;
        QColor color;
    } cells[] = {
        {0, 0, base}, {1, 0, QColor(10, 20, 30)}, {1, 1, QColor(200, 100, 50)}, {0, 1, QColor(1, 2, 3)}};
    for (const auto& cell : cells) {
        const QRect r = list.visualRect(model.index(cell.row, cell.column));
        // The sample is taken 3 pixels inside the cell's corner, away from its edges.
        QCOMPARE(shot.pixelColor(r.topLeft() + QPoint(3, 3)), cell.color);
    }
}

void SkinControlsQtTest::checkableCellShowsAndTogglesItsCheckBox() {
    CListCtrlCl list;
    QStandardItemModel model(2, 1);
    for (int row = 0; row < 2; ++row) {
        auto* item = new QStandardItem("通道1");
        item->setCheckable(true);
        item->setCheckState(Qt::Checked);
        model.setItem(row, 0, item);
    }
    list.setModel(&model);
    list.SetRowHeight(20);
    list.setColumnWidth(0, 120);
    list.resize(200, 120);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QRect first = list.visualRect(model.index(0, 0));
    const QRect second = list.visualRect(model.index(1, 0));
    // The click lands 10 pixels into the first cell, where its check box sits, and turns it from
    // checked to unchecked.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(first.left() + 10, first.center().y()));
    QCOMPARE(model.item(0)->checkState(), Qt::Unchecked);
    // Same text, different check state: the two cells must not look alike.
    list.clearSelection();
    const QImage shot = list.viewport()->grab().toImage();
    QVERIFY(shot.copy(first.adjusted(0, 0, -1, -1)) != shot.copy(second.adjusted(0, 0, -1, -1)));
}

void SkinControlsQtTest::popupFrameDrawsNinePartsAndPlacesControls() {
    SkinFolder folder;
    folder.SaveImage("frame.png", NinePartFrame());
    QImage close = SolidImage(40, 40, Qt::blue);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 22; ++x) close.setPixelColor(x, y, Qt::red);
    folder.SaveImage("close.png", close);
    folder.WriteIni(
        "public_config.ini",
        {"[MainSettings]", "BackImage_Up=frame.png", "Close_Up=close.png", "Close_Over=close.png",
         "Close_Down=close.png", "Close_Disable=close.png", "[DialogFrame]", "Border=5,8,6,4",
         "RoundSize=12,12", "Title_Position=7,2,300,16", "Close_Distance=4,2", "Close_Position=10,10,22,20"});
    LoadPopupFrameSkin("", folder.Path(), "public_config.ini");

    CPopDlgFrame dialog{QString()};
    dialog.resize(200, 120);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The content lies inside the margins: width 200 - 5 - 6 = 189, height 120 - 8 - 4 = 108.
    QCOMPARE(dialog.ContentRect(), QRect(5, 8, 200 - 11, 120 - 12));
    // Close_Distance puts the 12-pixel button 4 pixels from the right and 2 from the top: x = 200
    // - 4 - 12 = 184.
    QCOMPARE(dialog.CloseButton()->geometry(), QRect(200 - 4 - 12, 2, 12, 10));
    QCOMPARE(dialog.CloseButton()->NormalImage().size(), QSize(12, 10));
    // The bottom-right pixel of the cut image still being red shows that only the red block was
    // taken.
    QCOMPARE(dialog.CloseButton()->NormalImage().pixelColor(11, 9), QColor(Qt::red));
    QCOMPARE(dialog.TitleText()->geometry(), QRect(7, 2, 100, 14));
    QVERIFY(!dialog.mask().isEmpty());
    // The rounded corners cut the window's top-left corner out of the mask, while the middle stays
    // inside it.
    QVERIFY(!dialog.mask().contains(QPoint(0, 0)));
    QVERIFY(dialog.mask().contains(QPoint(100, 60)));

    const QImage shot = dialog.grab().toImage();
    const struct {
        QPoint at;
        int col, row;
    } parts[] = {{{1, 1}, 0, 0},     {{150, 3}, 1, 0},   {{198, 7}, 2, 0},
                 {{2, 60}, 0, 1},    {{196, 60}, 2, 1},  {{1, 118}, 0, 2},
                 {{100, 117}, 1, 2}, {{198, 118}, 2, 2}, {{100, 60}, 1, 1}};
    for (const auto& part : parts) QCOMPARE(shot.pixelColor(part.at), ZoneColor(part.col, part.row));
}

void SkinControlsQtTest::popupWithoutFrameImageIsPlain() {
    SkinFolder folder;
    // The empty folder has no ini or frame image, so the dialog gets no mask, no margins and an
    // empty close button.
    LoadPopupFrameSkin("", folder.Path(), "public_config.ini");
    CPopDlgFrame dialog("plain");
    dialog.resize(120, 80);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.mask().isEmpty());
    QCOMPARE(dialog.ContentRect(), dialog.rect());
    QVERIFY(dialog.CloseButton()->geometry().isEmpty());
}

void SkinControlsQtTest::popupDragsFromAnyPointOfItsSurface() {
    SkinFolder folder;
    LoadPopupFrameSkin("", folder.Path(), "public_config.ini");
    CPopDlgFrame dialog("drag");
    dialog.setGeometry(100, 100, 200, 120);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(80, 70));
    QTest::mouseMove(&dialog, QPoint(110, 90));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(110, 90));
    // A move of (30, 20) from (80, 70) to (110, 90) must shift the window by the same amount;
    // QTRY_COMPARE waits, since the new position can arrive from the window system after the
    // release.
    QTRY_COMPARE(dialog.pos(), start + QPoint(30, 20));
}

void SkinControlsQtTest::messageBoxClosesWithOkOrCloseButton() {
    LoadPopupFrameSkin("", QStringLiteral(ZORVA_SKIN_DIR), "public_config.ini");
    for (Edition edition : {Edition::Chinese, Edition::English}) {
        SetEdition(edition);
        for (bool viaOk : {true, false}) {
            CMsgBox box("数据下载失败");
            QCOMPARE(box.Title(), QString(edition == Edition::Chinese ? "提示" : "Prompt"));
            // The text label is found by its object name.
            auto* text = box.findChild<QWidget*>("1100");
            QVERIFY(text);
            QCOMPARE(box.Text(), QString("数据下载失败"));
            QCOMPARE(box.OkButton()->text(), QString(edition == Edition::Chinese ? "确定" : "OK"));
            // The timer fires inside exec's event loop, once the box is running, and closes it
            // through one of its two buttons.
            QTimer::singleShot(0, &box, [&] {
                if (viaOk)
                    box.OkButton()->click();
                else
                    box.CloseButton()->click();
            });
            // OK accepts and the frame's close button rejects, checked for both editions.
            QCOMPARE(box.exec(), viaOk ? int(QDialog::Accepted) : int(QDialog::Rejected));
        }
    }
}

void SkinControlsQtTest::showMessageHookReceivesTextInsteadOfBox() {
    QStringList seen;
    ShowMessageHook previous = SetShowMessageHook([&](const QString& text) { seen << text; });
    ShowMessage(nullptr, "first");
    SetEdition(Edition::English);
    // Given a text id rather than a string, the hook receives the text in the current edition,
    // here the English "OK".
    ShowMessage(nullptr, TextId::MsgBoxOk);
    SetShowMessageHook(previous);
    QCOMPARE(seen, QStringList({"first", "OK"}));
}

void SkinControlsQtTest::menuReturnsChosenEnabledIdOrZero_data() {
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("expected");
    QTest::newRow("enabled item") << 1005 << 1005;
    // Picking a grayed item counts as no choice, as does an id that no item has.
    QTest::newRow("grayed item") << 1006 << 0;
    QTest::newRow("dismissed") << 0 << 0;
    QTest::newRow("unknown id") << 4242 << 0;
}

void SkinControlsQtTest::menuReturnsChosenEnabledIdOrZero() {
    QFETCH(int, pick);
    QFETCH(int, expected);
    std::vector<SkinnedMenu::Item> offered;
    SkinnedMenu::ExecHook previous =
        SkinnedMenu::SetExecHook([&](const std::vector<SkinnedMenu::Item>& items) {
            offered = items;
            // The hook replaces the popup and answers with the row's pick; Exec then returns it
            // only if an enabled item has that id.
            return pick;
        });
    SkinnedMenu menu(nullptr);
    menu.AddItem(1003, "通信配置");
    menu.AddItem(1006, "时钟校准", false);
    menu.AddItem(1005, "系统配置", true, true);
    const int chosen = menu.Exec(QPoint(0, 0));
    SkinnedMenu::SetExecHook(previous);
    QCOMPARE(chosen, expected);
    QCOMPARE(offered.size(), size_t(3));
    QVERIFY(!offered[1].enabled);
    // AddItem's third and fourth arguments come through as enabled and checked.
    QVERIFY(offered[2].checked);
}

void SkinControlsQtTest::realMenuGraysChecksAndReturnsClickedId_data() {
    QTest::addColumn<int>("clickRow");  // -1: no click
    QTest::addColumn<int>("expected");
    QTest::newRow("enabled item clicked") << 2 << 1005;
    // A click on a grayed item leaves the menu open, so the Escape below dismisses it and Exec
    // returns 0.
    QTest::newRow("grayed item clicked, then dismissed") << 1 << 0;
    QTest::newRow("dismissed") << -1 << 0;
}

void SkinControlsQtTest::realMenuGraysChecksAndReturnsClickedId() {
    QFETCH(int, clickRow);
    QFETCH(int, expected);
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    SkinnedMenu menu(&owner);
    menu.AddItem(1003, "通信配置", true, true);
    menu.AddItem(1006, "时钟校准", false);
    menu.AddItem(1005, "系统配置");
    QStringList shown;
    // Looks at the open menu once the event loop runs inside Exec, then acts like the user.
    QTimer::singleShot(0, &owner, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) return;
        for (QAction* action : popup->actions())
            shown << QString("%1 %2 %3")
                         .arg(action->text())
                         .arg(action->isEnabled() ? "on" : "gray")
                         .arg(action->isChecked() ? "checked" : "-");
        if (clickRow >= 0) {
            // clickRow indexes the menu's actions in the order they were added: 2 is the enabled
            // item 1005.
            QAction* action = popup->actions().at(clickRow);
            QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
        }
        // Escape is sent only if the click has not already closed the menu.
        if (popup->isVisible()) QTest::keyClick(popup, Qt::Key_Escape);
    });
    // Should the menu not react, close it rather than block the test run.
    QTimer::singleShot(5000, &owner, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    const int chosen = menu.Exec(owner.mapToGlobal(QPoint(10, 10)));
    // Each entry records text, enabled state and check mark, so the check and the gray come
    // through into the real menu.
    QCOMPARE(shown, QStringList({"通信配置 on checked", "时钟校准 gray -", "系统配置 on -"}));
    QCOMPARE(chosen, expected);
}

QTEST_MAIN(SkinControlsQtTest)
#include "SkinControlsQtTest.moc"
