#pragma once

#include <QImage>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

class QPainter;
class CxSkinButton;
class CStaticEx;

// The skin object of one bar. A bar owns one subclass named after it (CTitlebarDlgBmp,
// CBottombarDlgBmp, CLeftbarDlgBmp, CRightbarDlgBmp, CPropertyTitleBmp) as a member and calls:
//   1. LoadSkin(owner, "/TitleBar_config.ini", ctx.skinFolder, ctx.programDirectory) from its
//      initialisation (loads the images, sizes and moves the owner to (0,0) with MainWindow_Size,
//      then runs the subclass's CreateControls);
//   2. PaintBackground(painter, size()) from the owner's paintEvent;
//   3. Button(id) / Button("Close") / InfoText("TimeInfo") to reach the controls it created.
// A subclass implements CreateControls with CreateTitleButton / CreateButton / CreateInfoText:
//   class CTitlebarDlgBmp : public CLoadBmp {
//       void CreateControls() override {
//           CreateTitleButton("Close", SkinKey::kMainButtons, 1134); ...
//       }
//   };
// The created controls are children of the owner (Qt deletes them with it); the skin object keeps
// guarded pointers only. A failed image load shows one warning per skin file (SkinWarning.h) and the
// bar goes on with what it has. GUI thread only.
class CLoadBmp {
public:
    CLoadBmp() = default;
    virtual ~CLoadBmp();
    CLoadBmp(const CLoadBmp&) = delete;
    CLoadBmp& operator=(const CLoadBmp&) = delete;

    // Remember owner and names, load the images, apply MainWindow_Size, create the controls.
    // skinFileName is e.g. "/TitleBar_config.ini"; programDirectory ends with '/' (may be empty
    // when skinFolder is absolute).
    void LoadSkin(QWidget* owner, const QString& skinFileName, const QString& skinFolder,
                  const QString& programDirectory);

    // Paints Background (or BackImage_Up) for a client of clientSize, stretching the one-pixel
    // column/row at the expand point when the client is larger than the skin. Nothing without image.
    void PaintBackground(QPainter& painter, const QSize& clientSize) const;

    // The part [left, right) x [top, bottom) of source (rect as ParseSkinRect makes it); a null image
    // when the source is null or the rectangle is empty. Parts outside the source stay transparent.
    static QImage CropBitmap(const QImage& source, const QRect& rect);

    // The title bar hands in its ExpandPoint_Pos after LoadSkin; the default is the skin's centre.
    void SetExpandPoint(const QPoint& point) { expandPoint_ = point; }
    QPoint ExpandPoint() const { return expandPoint_; }

    // MainWindow_Size; the bar's built-in size when the skin has none (a missing or broken skin).
    QSize SkinSize() const { return skinSize_; }
    // True when MainWindow_Size was missing and the built-in size stands in.
    bool UsesBuiltInSize() const { return builtInSize_; }
    // Full path of the skin file and of an image named in it.
    QString SkinFilePath() const;
    QString ImagePath(const QString& fileName) const;

    // Controls created by CreateControls, by command id or by skin name; nullptr when unknown.
    CxSkinButton* Button(int id) const;
    CxSkinButton* Button(const QString& name) const;
    CStaticEx* InfoText(const QString& name) const;

    QWidget* Owner() const { return owner_; }
    const QImage& BackImageUp() const { return backImageUp_; }
    const QImage& BackImageOver() const { return backImageOver_; }
    const QImage& BackImageDown() const { return backImageDown_; }
    const QImage& BackImageDisable() const { return backImageDisable_; }
    const QImage& BackgroundImage() const { return background_; }
    const QImage& ButtonImage() const { return buttonImage_; }

protected:
    // Subclasses create their controls here; called once at the end of LoadSkin.
    virtual void CreateControls() = 0;
    // The size of the bar when its skin file gives none: the default skin's, so that a missing or
    // broken skin still gives a visible window. Empty for bars without one.
    virtual QSize BuiltInSize() const { return QSize(); }

    // Generic button: state images cut from ButtonImage at N_UpPosition.. when the sheet was loaded,
    // else from the four background images at N_Position. Visible child of the owner with that id.
    CxSkinButton* CreateButton(const QString& name, const QString& section, int id);
    // Title-bar button: N_IsVisible decides the rectangle (empty when false); N_Up.. are image files
    // (a missing file gives an empty image, no message).
    CxSkinButton* CreateTitleButton(const QString& name, const QString& section, int id);
    // Coloured text (CStaticEx, control id 65535) from N_IsVisible, N_Position, N_BackColor,
    // N_TextColor, N_BackValide.
    CStaticEx* CreateInfoText(const QString& name, const QString& section);

private:
    QWidget* Parent();
    void LoadImages();
    void ReadWindowSize();
    bool LoadOne(const QString& key, QImage& into, int maxLength);
    void ApplyTexts(CxSkinButton* button, const QString& name, const QString& section) const;
    CxSkinButton* MakeButton(const QString& name, int id, const QRect& rect, const QImage& normal,
                             const QImage& pressed, const QImage& hover, const QImage& disabled);

    QString programDirectory_;
    QString skinFileName_;
    QString skinFolder_;
    QImage backImageUp_;
    QImage backImageOver_;
    QImage backImageDown_;
    QImage backImageDisable_;
    QImage background_;
    QImage buttonImage_;
    QPointer<QWidget> owner_;
    QSize skinSize_;
    bool builtInSize_ = false;
    QPoint expandPoint_;
    QMap<int, QPointer<CxSkinButton>> buttonsById_;
    QMap<QString, QPointer<CxSkinButton>> buttonsByName_;
    QMap<QString, QPointer<CStaticEx>> texts_;
    std::unique_ptr<QWidget> holder_;  // parent of the controls when LoadSkin got no owner
};
