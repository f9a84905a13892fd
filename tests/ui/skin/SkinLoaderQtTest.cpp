/*
 * Qt Test cases for the skin loader. Most cases write images and INI lines into a temporary
 * SkinFolder, have a TestBmp load them onto an owner QWidget through LoadSkin, and then check the
 * owner's size, the state images, the buttons and info texts that were built, and what
 * PaintBackground draws. A TestBmp's create callback, set before LoadSkin, decides which controls
 * that load builds, by name, skin section and id. ParseSkinColor, ParseSkinRect, SkinImage,
 * CropBitmap and the popup frame skin are checked alongside. init sets the Chinese edition before
 * every case, so the expected warning text is that edition's.
 */
#include <QPainter>
#include <QWidget>
#include <QtTest>

#include "SkinFixture.h"
#include "core/model/Edition.h"
#include "ui/skin/PopupFrameSkin.h"
#include "ui/skin/SkinButton.h"
#include "ui/skin/SkinImages.h"
#include "ui/skin/SkinValues.h"
#include "ui/skin/StaticEx.h"

namespace {

// Where a client pixel takes its colour from along one axis (skin extent, expand line e).
int SourceOf(int d, int client, int skin, int e) {
    // Pixels before the expand line map 1:1, and so does every pixel when the client is no larger
    // than the skin. With skin 12, e 6 and client 30, d 5 reads 5.
    if (client <= skin || d < e) return d;
    // The tail keeps the skin's last skin-e pixels, shifted by client-skin: with skin 12, e 6 and
    // client 30 the shift is 18, so d 24 to 29 read 6 to 11.
    if (d >= client - (skin - e)) return d - (client - skin);
    // Everything in between repeats the expand line: d 6 to 23 all read 6.
    return e;
}

// The 13 title-bar button names, in the order they get ids 1134 to 1146 in the cases that create
// them.
const char* const kTitleNames[] = {
    "Close",           "Minimize",          "Maximize",         "FileHandle",
    "StartRealRecord", "StopRealRecord",    "HisdataDownload",  "DeviceConnect",
    "DeviceReset",     "DeviceStartRecord", "DeviceStopRecord", "ParameterConfig",
    "SystemInfo"};

}  // namespace

class SkinLoaderQtTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each case, so the warning text expected in the image-failure case is the Chinese
    // edition's.
    void init() { SetEdition(Edition::Chinese); }

    void valuesParseLikeTheSkinFiles_data();
    void valuesParseLikeTheSkinFiles();
    void backgroundKeepsEdgesAndStretchesTheExpandLine_data();
    void backgroundKeepsEdgesAndStretchesTheExpandLine();
    void buttonsCutFromSheetOrFromBackgrounds();
    void imageFailuresWarnOncePerFileAndStopLoading_data();
    void imageFailuresWarnOncePerFileAndStopLoading();
    void titleButtonVisibilityDecidesItsArea();
    void infoTextTakesColoursAndRectangle();
    void missingOrEmptySkinFolderStartsWithoutImages();
    void absurdSizesAreBounded();
    void defaultSkinLoadsEveryBarWithoutWarning();
    void rewrittenSkinFilesLoadAsWritten();
    void imagesReadWhateverTheirNameSays_data();
    void imagesReadWhateverTheirNameSays();
};

// One skin value string per row, read both as a colour and as a rectangle.
void SkinLoaderQtTest::valuesParseLikeTheSkinFiles_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QRect>("rect");
    // The rectangle reads the numbers as left, top, right, bottom, so width is right minus left:
    // 255,0,0 gives left 255, right 0 and width -255. The colour takes the first three numbers.
    QTest::newRow("red") << "255,0,0" << QColor(255, 0, 0) << QRect(255, 0, -255, 0);
    // An empty value yields zero for every field.
    QTest::newRow("empty is black and zero") << "" << QColor(0, 0, 0) << QRect(0, 0, 0, 0);
    // Blanks around numbers are ignored: 12,34,56,78 gives width 56-12 = 44 and height 78-34 = 44.
    QTest::newRow("blanks around numbers")
        << " 12 , 34 ,56 , 78" << QColor(12, 34, 56) << QRect(12, 34, 44, 44);
    // Missing fields count as zero: 7 reads as 7,0,0,0, giving colour 7,0,0 and width 0-7 = -7.
    QTest::newRow("short value pads with zeros") << "7" << QColor(7, 0, 0) << QRect(7, 0, -7, 0);
}

// Both parsers get the same string, so each row checks the two readings side by side.
void SkinLoaderQtTest::valuesParseLikeTheSkinFiles() {
    QFETCH(QString, value);
    QFETCH(QColor, color);
    QFETCH(QRect, rect);
    QCOMPARE(ParseSkinColor(value), color);
    QCOMPARE(ParseSkinRect(value), rect);
}

// client is the size painted against a 12x8 skin; expand is the point whose row and column get
// stretched.
void SkinLoaderQtTest::backgroundKeepsEdgesAndStretchesTheExpandLine_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QPoint>("expand");
    QTest::newRow("exact size 1:1") << QSize(12, 8) << QPoint(6, 4);
    // A client smaller than the skin gets the skin's top-left part, unscaled.
    QTest::newRow("smaller shows top-left") << QSize(7, 5) << QPoint(6, 4);
    QTest::newRow("wider") << QSize(30, 8) << QPoint(6, 4);
    QTest::newRow("taller") << QSize(12, 21) << QPoint(6, 4);
    // An expand point away from the centre checks that the edge parts are sized from that point,
    // not from the middle.
    QTest::newRow("both, off-centre point") << QSize(25, 19) << QPoint(3, 6);
}

void SkinLoaderQtTest::backgroundKeepsEdgesAndStretchesTheExpandLine() {
    QFETCH(QSize, client);
    QFETCH(QPoint, expand);
    SkinFolder folder;
    // Painted pixels are later compared by value with the source pixel that SourceOf predicts.
    const QImage source = CoordinateImage(12, 8, 50);
    folder.SaveImage("bg.png", source);
    folder.WriteIni("bar.ini", {"[MainSettings]", "BackImage_Up=bg.png", "BackImage_Over=bg.png",
                                "BackImage_Down=bg.png", "BackImage_Disable=bg.png", "MainWindow_Size=12,8"});
    QWidget owner;
    TestBmp bmp;
    // MainWindow_Size resizes the owner to 12x8, and the expand point then reads 6,4, the centre
    // of that size.
    bmp.LoadSkin(&owner, "/bar.ini", folder.Path(), "");
    QCOMPARE(owner.size(), QSize(12, 8));
    QCOMPARE(bmp.ExpandPoint(), QPoint(6, 4));
    // Overriding the expand point after loading changes only how PaintBackground splits the image.
    bmp.SetExpandPoint(expand);

    QImage target(client, QImage::Format_ARGB32);
    // Magenta marks pixels that PaintBackground never touched, so they show up as mismatches.
    target.fill(Qt::magenta);
    QPainter painter(&target);
    bmp.PaintBackground(painter, client);
    // Ending the painter finishes drawing before the pixels are read back.
    painter.end();
    for (int y = 0; y < client.height(); ++y) {
        for (int x = 0; x < client.width(); ++x) {
            const QPoint from(SourceOf(x, client.width(), 12, expand.x()),
                              SourceOf(y, client.height(), 8, expand.y()));
            // Fails at the first mismatching pixel, naming both the target and the expected source
            // coordinates.
            if (target.pixel(x, y) != source.pixel(from))
                QFAIL(qPrintable(
                    QString("pixel %1,%2 should come from %3,%4").arg(x).arg(y).arg(from.x()).arg(from.y())));
        }
    }
}

void SkinLoaderQtTest::buttonsCutFromSheetOrFromBackgrounds() {
    SkinFolder folder;
    // Four 10x10 tiles side by side, one colour per state in Up, Over, Down, Disable order.
    const QColor sheetColors[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    QImage sheet(40, 10, QImage::Format_ARGB32);
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) sheet.setPixelColor(10 * i + x, y, sheetColors[i]);
    folder.SaveImage("sheet.png", sheet);
    const char* const backs[4] = {"up.png", "over.png", "down.png", "disable.png"};
    // Each state's 24x16 background differs only in the third argument: 40, 80, 120 and 160.
    for (int i = 0; i < 4; ++i) folder.SaveImage(backs[i], CoordinateImage(24, 16, 40 * (i + 1)));
    const QStringList settings = {
        "[MainSettings]",          "BackImage_Up=up.png",           "BackImage_Over=over.png",
        "BackImage_Down=down.png", "BackImage_Disable=disable.png", "MainWindow_Size=24,16"};
    // Close_Position is left, top, right, bottom, which gives origin 13,3 and size 8x9. The four
    // state positions pick the four sheet tiles.
    const QStringList buttons = {"[MainButtons]",
                                 "Close_Position=13,3,21,12",
                                 "Close_UpPosition=0,0,10,10",
                                 "Close_OverPosition=10,0,20,10",
                                 "Close_DownPosition=20,0,30,10",
                                 "Close_DisablePosition=30,0,40,10",
                                 "Close_TipText=shut"};
    // The two files differ only in ButtonImage, so the sheet alone decides where the state images
    // come from.
    folder.WriteIni("sheet.ini", QStringList(settings) << "ButtonImage=sheet.png" << buttons);
    folder.WriteIni("plain.ini", QStringList(settings) << buttons);

    for (bool withSheet : {true, false}) {
        QWidget owner;
        TestBmp bmp;
        // Registers Close under id 1148; the button is then looked up both by id and by name.
        bmp.create = [](TestBmp& b) { b.CreateButton("Close", SkinKey::kMainButtons, 1148); };
        bmp.LoadSkin(&owner, withSheet ? "/sheet.ini" : "/plain.ini", folder.Path(), "");
        CxSkinButton* button = bmp.Button(1148);
        QVERIFY(button);
        QCOMPARE(bmp.Button("Close"), button);
        // Geometry comes from Close_Position whether or not a sheet is given.
        QCOMPARE(button->geometry(), QRect(13, 3, 8, 9));
        QCOMPARE(button->toolTip(), QString("shut"));
        const QImage* states[4] = {&button->NormalImage(), &button->HoverImage(), &button->PressedImage(),
                                   &button->DisabledImage()};
        for (int i = 0; i < 4; ++i) {
            if (withSheet) {
                // With a sheet, each state image is its 10x10 tile. Pixel 9,9 is the tile's far
                // corner, so an offset tile would show a neighbour's colour.
                QCOMPARE(states[i]->size(), QSize(10, 10));
                QCOMPARE(states[i]->pixelColor(9, 9), sheetColors[i]);
            } else {
                // Exactly the background under the button, in that state's background.
                QCOMPARE(states[i]->size(), QSize(8, 9));
                // The expected red and green are ten times the background coordinates: the
                // button's top-left at 13,3 gives 130,30. Blue names the state's own background.
                QCOMPARE(states[i]->pixelColor(0, 0), QColor(130, 30, 40 * (i + 1)));
                // Pixel 7,8 of the button lies at 20,11 on the background, hence 200,110.
                QCOMPARE(states[i]->pixelColor(7, 8), QColor(200, 110, 40 * (i + 1)));
            }
        }
    }
}

void SkinLoaderQtTest::imageFailuresWarnOncePerFileAndStopLoading_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("warnedPath");  // relative to the folder; "-" when no warning
    QTest::addColumn<QString>("loaded");      // U O D I B S: which images ended up loaded
    const QString up = "BackImage_Up=img.png", over = "BackImage_Over=img.png",
                  down = "BackImage_Down=img.png", dis = "BackImage_Disable=img.png";
    // Without BackImage_Up the load gives up before any image, and it does so silently.
    QTest::newRow("no BackImage_Up: silent, nothing") << QStringList{over, down, dis} << "-"
                                                      << "";
    // An absent Over key leaves an empty file name, so the warning names the folder followed by a
    // slash. Loading stops after Up.
    QTest::newRow("Over key missing names the folder") << QStringList{up, down, dis} << "/"
                                                       << "U";
    // A named file that does not exist is reported with its full path; Down and every later image
    // stay null.
    QTest::newRow("Down file missing") << QStringList{up, over, "BackImage_Down=gone.png", dis} << "/gone.png"
                                       << "UO";
    // A file that exists but does not decode also stops loading: ButtonImage is valid yet never
    // loaded.
    QTest::newRow("broken Background")
        << QStringList{up, over, down, dis, "Background=broken.png", "ButtonImage=img.png"} << "/broken.png"
        << "UODI";
    QTest::newRow("all present")
        << QStringList{up, over, down, dis, "Background=img.png", "ButtonImage=img.png"} << "-"
        << "UODIBS";
}

void SkinLoaderQtTest::imageFailuresWarnOncePerFileAndStopLoading() {
    QFETCH(QStringList, settings);
    QFETCH(QString, warnedPath);
    QFETCH(QString, loaded);
    SkinFolder folder;
    folder.SaveImage("img.png", SolidImage(4, 4, Qt::gray));
    // Starts like a PNG but holds text, so decoding fails.
    folder.Write("broken.png", "\x89PNG this is not an image");
    // The window size and the Close button come after the image keys, so the case can check that
    // they still apply after a failure.
    folder.WriteIni("bar.ini", QStringList{"[MainSettings]"} << settings << "MainWindow_Size=40,20"
                                                             << "[MainButtons]"
                                                             << "Close_Position=1,1,5,5");
    // Collects the warnings emitted while the load runs.
    WarningCatcher warnings;
    QWidget owner;
    TestBmp bmp;
    bmp.create = [](TestBmp& b) { b.CreateButton("Close", SkinKey::kMainButtons, 7); };
    bmp.LoadSkin(&owner, "/bar.ini", folder.Path(), "");

    if (warnedPath == "-") {
        QVERIFY2(warnings.texts.isEmpty(), qPrintable(warnings.texts.join('|')));
    } else {
        // One warning per failing load, however many later images are skipped.
        QCOMPARE(warnings.texts.size(), 1);
        const QString path = folder.Path() + warnedPath;
        // The path in the warning is absolute: folder.Path() plus the row's relative part.
        QCOMPARE(warnings.texts.first(), QString("导入背景图片: %1 失败!").arg(path));
    }
    const QImage* images[6] = {&bmp.BackImageUp(),      &bmp.BackImageOver(),   &bmp.BackImageDown(),
                               &bmp.BackImageDisable(), &bmp.BackgroundImage(), &bmp.ButtonImage()};
    const QString letters = "UODIBS";
    // Each image must be non-null exactly when its letter appears in loaded.
    for (int i = 0; i < 6; ++i)
        QVERIFY2(images[i]->isNull() != loaded.contains(letters[i]),
                 qPrintable(QString("image %1").arg(letters[i])));
    // The bar goes on regardless: size and controls are still applied.
    QCOMPARE(owner.size(), QSize(40, 20));
    QVERIFY(bmp.Button(7));
}

void SkinLoaderQtTest::titleButtonVisibilityDecidesItsArea() {
    SkinFolder folder;
    folder.SaveImage("b.png", SolidImage(6, 6, Qt::red));
    // Hidden declares IsVisible=0 and NoFlag has no IsVisible key; both share Shown's position.
    folder.WriteIni("title.ini", {"[MainButtons]", "Shown_IsVisible=1", "Shown_Position=2,3,12,9",
                                  "Shown_Up=b.png", "Hidden_IsVisible=0", "Hidden_Position=2,3,12,9",
                                  "Hidden_Up=b.png", "NoFlag_Position=2,3,12,9"});
    WarningCatcher warnings;
    QWidget owner;
    TestBmp bmp;
    bmp.create = [](TestBmp& b) {
        b.CreateTitleButton("Shown", SkinKey::kMainButtons, 1);
        b.CreateTitleButton("Hidden", SkinKey::kMainButtons, 2);
        b.CreateTitleButton("NoFlag", SkinKey::kMainButtons, 3);
    };
    bmp.LoadSkin(&owner, "title.ini", folder.Path(), "");
    // Only the visible button takes its position: 2,3,12,9 becomes origin 2,3 with size 10x6.
    QCOMPARE(bmp.Button(1)->geometry(), QRect(2, 3, 10, 6));
    for (int id : {2, 3}) {
        QVERIFY(bmp.Button(id));
        // Invisible and unflagged title buttons still exist, with empty geometry rather than as
        // hidden widgets.
        QVERIFY(bmp.Button(id)->geometry().isEmpty());
        QVERIFY(!bmp.Button(id)->isHidden());
    }
    // Missing state images of title buttons are silent.
    QVERIFY(warnings.texts.isEmpty());
    // Shown names only its Up image, so its pressed image stays null and no warning is given.
    QVERIFY(bmp.Button(1)->PressedImage().isNull());
}

void SkinLoaderQtTest::infoTextTakesColoursAndRectangle() {
    SkinFolder folder;
    folder.WriteIni("bottom.ini",
                    {"[InfoBox]", "SysInfo_IsVisible=1", "SysInfo_Position=10,4,110,20",
                     "SysInfo_BackColor=1,2,3", "SysInfo_TextColor=255,0,0", "SysInfo_BackValide=1",
                     "TimeInfo_IsVisible=0", "TimeInfo_Position=10,4,110,20"});
    QWidget owner;
    TestBmp bmp;
    bmp.create = [](TestBmp& b) {
        b.CreateInfoText("SysInfo", SkinKey::kInfoBox);
        b.CreateInfoText("TimeInfo", SkinKey::kInfoBox);
    };
    bmp.LoadSkin(&owner, "bottom.ini", folder.Path(), "");
    CStaticEx* sys = bmp.InfoText("SysInfo");
    QVERIFY(sys);
    // 10,4,110,20 read as left, top, right, bottom gives size 100x16.
    QCOMPARE(sys->geometry(), QRect(10, 4, 100, 16));
    QCOMPARE(sys->BackColor(), QColor(1, 2, 3));
    QCOMPARE(sys->TextColor(), QColor(255, 0, 0));
    // SysInfo_BackValide=1 makes the text paint its back colour.
    QVERIFY(sys->IsOpaque());
    // Info texts are created without an id here and report 65535.
    QCOMPARE(sys->ControlId(), 65535);
    CStaticEx* time = bmp.InfoText("TimeInfo");
    // TimeInfo_IsVisible=0, so its position is ignored.
    QVERIFY(time->geometry().isEmpty());
    QCOMPARE(time->TextColor(), QColor(0, 0, 0));  // empty colour reads as black
    QVERIFY(!time->IsOpaque());
    // Without its own font the text is drawn as high as the control.
    QCOMPARE(sys->PaintFont().pixelSize(), 16);
}

void SkinLoaderQtTest::missingOrEmptySkinFolderStartsWithoutImages() {
    SkinFolder empty;
    // One path that does not exist and one folder that exists but is empty.
    const QString folders[] = {empty.Path() + "/does-not-exist", empty.Path()};
    for (const QString& path : folders) {
        WarningCatcher warnings;
        QWidget owner;
        // The owner starts at 50x50 so the case can show that the load still resizes it, to 0x0
        // when no size is read.
        owner.resize(50, 50);
        TestBmp bmp;
        bmp.create = [](TestBmp& b) {
            // Same 13 title buttons and ids as the title-bar case, plus Close at 1148.
            for (int i = 0; i < 13; ++i) b.CreateTitleButton(kTitleNames[i], SkinKey::kMainButtons, 1134 + i);
            b.CreateButton("Close", SkinKey::kMainButtons, 1148);
        };
        // No warning is expected: a missing BackImage_Up is silent, as in the image-failure case.
        bmp.LoadSkin(&owner, "/TitleBar_config.ini", path, "");
        QVERIFY(warnings.texts.isEmpty());
        QCOMPARE(owner.size(), QSize(0, 0));
        // Controls are still built when no image loads.
        QVERIFY(bmp.Button(1134));
        QImage target(10, 10, QImage::Format_ARGB32);
        QPainter painter(&target);
        bmp.PaintBackground(painter, QSize(10, 10));  // nothing to paint, nothing to fail
        // The popup frame skin read from the same folder leaves an empty frame and an empty close
        // size.
        LoadPopupFrameSkin("", path, SkinKey::kPublicFile);
        QVERIFY(GetPopupFrameSkin().frame.isNull());
        QVERIFY(GetPopupFrameSkin().closeSize.isEmpty());
    }
}

void SkinLoaderQtTest::absurdSizesAreBounded() {
    SkinFolder folder;
    folder.SaveImage("img.png", SolidImage(8, 8, Qt::gray));
    folder.WriteIni("bar.ini", {"[MainSettings]", "MainWindow_Size=99999999,-5", "[MainButtons]",
                                "Close_Position=0,0,99999999,99999999", "Reversed_Position=20,20,10,10"});
    QWidget owner;
    TestBmp bmp;
    bmp.create = [](TestBmp& b) {
        b.CreateButton("Close", SkinKey::kMainButtons, 1);
        b.CreateButton("Reversed", SkinKey::kMainButtons, 2);
    };
    bmp.LoadSkin(&owner, "bar.ini", folder.Path(), "");
    // Width is capped at 8192 and the negative height becomes 0.
    QCOMPARE(owner.size(), QSize(8192, 0));
    // Right and bottom lie before left and top, so this button gets an empty rectangle.
    QVERIFY(bmp.Button(2)->geometry().isEmpty());
    // CropBitmap clips the rectangle to the image: a 1<<20 square on an 8x8 image yields 8x8.
    const QImage huge = CLoadBmp::CropBitmap(SolidImage(8, 8, Qt::gray), QRect(0, 0, 1 << 20, 1 << 20));
    QCOMPARE(huge.size(), QSize(8, 8));
}

void SkinLoaderQtTest::defaultSkinLoadsEveryBarWithoutWarning() {
    // The skin folder shipped with the build, given as a compile-time macro.
    const QString skin = QStringLiteral(ZORVA_SKIN_DIR);
    struct Bar {
        const char* file;
        std::function<void(TestBmp&)> create;
    };
    // Each bar file with the controls its load builds; the side bars build none, so their create
    // is nullptr.
    const Bar bars[] = {
        {"/TitleBar_config.ini",
         [](TestBmp& b) {
             for (int i = 0; i < 13; ++i)
                 b.CreateTitleButton(kTitleNames[i], SkinKey::kMainButtons, 1134 + i);
         }},
        {"/Bottom_config.ini",
         [](TestBmp& b) {
             b.CreateInfoText("SysInfo", SkinKey::kInfoBox);
             b.CreateInfoText("TimeInfo", SkinKey::kInfoBox);
         }},
        {"/LeftBar_config.ini", nullptr},
        {"/RightBar_config.ini", nullptr},
        {"/Property_TitleBar_config.ini",
         [](TestBmp& b) { b.CreateButton("Close", SkinKey::kMainButtons, 1148); }},
    };
    for (const Bar& bar : bars) {
        WarningCatcher warnings;
        QWidget owner;
        TestBmp bmp;
        bmp.create = bar.create;
        bmp.LoadSkin(&owner, bar.file, skin, "");
        QVERIFY2(warnings.texts.isEmpty(), qPrintable(warnings.texts.join('|')));
        // Since loading stops at the first failing image, non-null Up and Disable images mean all
        // four states loaded.
        QVERIFY2(!bmp.BackImageUp().isNull() && !bmp.BackImageDisable().isNull(), bar.file);
        QVERIFY2(!bmp.SkinSize().isEmpty(), bar.file);
        QVERIFY2(bmp.BackImageUp().size() == bmp.SkinSize(), bar.file);
        const QList<CxSkinButton*> buttons = owner.findChildren<CxSkinButton*>();
        for (CxSkinButton* button : buttons) {
            QVERIFY2(!button->geometry().isEmpty(), qPrintable(button->objectName()));
            QVERIFY2(!button->NormalImage().isNull() && !button->HoverImage().isNull() &&
                         !button->PressedImage().isNull(),
                     qPrintable(button->objectName()));
            // Disabled must look different from usable.
            QVERIFY2(button->DisabledImage() != button->NormalImage(), qPrintable(button->objectName()));
        }
        // The title bar must build all 13 buttons.
        if (QString(bar.file) == "/TitleBar_config.ini") QCOMPARE(buttons.size(), 13);
        for (CStaticEx* text : owner.findChildren<CStaticEx*>()) QVERIFY(!text->geometry().isEmpty());
    }
    // The bars fit together: title and bottom share the width, side bars share the height.
    auto sizeOf = [&](const char* file) {
        // Reads MainWindow_Size from MainSettings of the bar file inside the skin folder.
        return ReadSkinSize(SkinPath("", skin, file), "MainSettings", "MainWindow_Size");
    };
    QCOMPARE(sizeOf("/Bottom_config.ini").width(), sizeOf("/TitleBar_config.ini").width());
    QCOMPARE(sizeOf("/LeftBar_config.ini").height(), sizeOf("/RightBar_config.ini").height());

    LoadPopupFrameSkin("", skin, SkinKey::kPublicFile);
    const PopupFrameSkin& frame = GetPopupFrameSkin();
    QVERIFY(!frame.frame.isNull());
    QVERIFY(!frame.closeSize.isEmpty());
    // The close button's normal image matches the declared close size.
    QCOMPARE(frame.closeNormal.size(), frame.closeSize);
    QVERIFY(!frame.closeHover.isNull() && !frame.closePressed.isNull() && !frame.closeDisabled.isNull());
    // The top border must lie inside the frame image's height.
    QVERIFY(frame.border.top() > 0 && frame.border.top() < frame.frame.height());
    QVERIFY(!frame.roundSize.isEmpty());
}

QTEST_MAIN(SkinLoaderQtTest)
#include "SkinLoaderQtTest.moc"

void SkinLoaderQtTest::rewrittenSkinFilesLoadAsWritten() {
    // Same names, same sizes, other contents: a bar made again shows what the files say now.
    SkinFolder folder;
    // The second pass rewrites the same file names in the same folder with blue contents and a
    // smaller size.
    for (const QColor& colour : {QColor(Qt::red), QColor(Qt::blue)}) {
        const bool first = colour == QColor(Qt::red);
        folder.SaveImage("back.png", SolidImage(24, 16, colour));
        folder.SaveImage("close.png", SolidImage(8, 8, colour));
        folder.WriteIni(
            "bar.ini",
            {"[MainSettings]", "BackImage_Up=back.png", "BackImage_Over=back.png", "BackImage_Down=back.png",
             "BackImage_Disable=back.png", first ? "MainWindow_Size=24,16" : "MainWindow_Size=20,12",
             "[MainButtons]", "Close_IsVisible=1", "Close_Position=1,1,9,9", "Close_Up=close.png",
             first ? "Close_TipText=shut" : "Close_TipText=done"});
        QWidget owner;
        TestBmp bmp;
        bmp.create = [](TestBmp& b) { b.CreateTitleButton("Close", SkinKey::kMainButtons, 1148); };
        bmp.LoadSkin(&owner, "/bar.ini", folder.Path(), "");
        // The size follows the MainWindow_Size written for this pass.
        QCOMPARE(bmp.SkinSize(), first ? QSize(24, 16) : QSize(20, 12));
        // The colour shows that the images are read again on this load, not kept from the first
        // pass.
        QCOMPARE(bmp.BackImageDisable().pixelColor(3, 3), colour);
        QCOMPARE(bmp.Button(1148)->NormalImage().pixelColor(3, 3), colour);
        // The tooltip follows the rewritten TipText as well.
        QCOMPARE(bmp.Button(1148)->toolTip(), QString(first ? "shut" : "done"));
    }
}

void SkinLoaderQtTest::imagesReadWhateverTheirNameSays_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");  // what the file holds; empty: bytes that are no image
    QTest::newRow("png") << "a.png" << QByteArray("PNG");
    QTest::newRow("bmp") << "b.bmp" << QByteArray("BMP");
    // A capitalised suffix must read like a lower-case one.
    QTest::newRow("suffix in capitals") << "c.PNG" << QByteArray("PNG");
    // Suffix and contents disagree; the image read must follow the bytes.
    QTest::newRow("bmp named png") << "d.png" << QByteArray("BMP");
    QTest::newRow("png named bmp") << "e.bmp" << QByteArray("PNG");
    // Bytes that are no image must read as a null image.
    QTest::newRow("no image") << "f.png" << QByteArray();
}

void SkinLoaderQtTest::imagesReadWhateverTheirNameSays() {
    // A skin file's image is what its bytes hold, whatever its name's suffix says.
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    SkinFolder folder;
    const QImage written = SolidImage(6, 4, QColor(10, 200, 30));
    if (format.isEmpty())
        folder.Write(name, "not an image at all");
    else
        QVERIFY(written.save(folder.File(name), format.constData()));
    const QImage read = SkinImage(folder.File(name));
    // Null exactly when no image was written.
    QCOMPARE(read.isNull(), format.isEmpty());
    if (read.isNull()) return;
    QCOMPARE(read.size(), written.size());
    // The far-corner pixel 5,3 confirms that both size and content survived.
    QCOMPARE(read.pixelColor(5, 3), written.pixelColor(5, 3));
    // The colour is opaque, so the premultiplied reading must equal the written colour.
    QCOMPARE(PremultipliedSkinImage(folder.File(name)).pixelColor(0, 0), written.pixelColor(0, 0));
}
