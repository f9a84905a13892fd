/*
 * The popup frame skin is read lazily. LoadPopupFrameSkin only records which file to read. The
 * first GetPopupFrameSkin after that parses the file into one function-static PopupFrameSkin and
 * clears the record. Later calls return that same object untouched until another load.
 */
#include "ui/skin/PopupFrameSkin.h"

#include <optional>

#include "ui/skin/LoadBmp.h"
#include "ui/skin/SkinImages.h"
#include "ui/skin/SkinValues.h"

namespace {
struct PopupSkinFile {
    QString programDirectory;
    QString skinFolder;
    QString fileName;
};

// The skin file named last, until the first popup needs the frame: no popup shows before the main
// window's first frame, so the frame's images are not decoded in the way of it.
std::optional<PopupSkinFile>& PendingFile() {
    static std::optional<PopupSkinFile> pending;
    return pending;
}

PopupFrameSkin ReadPopupFrameSkin(const QString& programDirectory, const QString& skinFolder,
                                  const QString& fileName) {
    const QString ini = SkinPath(programDirectory, skinFolder, fileName);
    // Resolves an image key of the main settings section to a premultiplied image beside the ini
    // file.
    auto image = [&](const char* key) {
        const QString name = ReadSkinText(ini, SkinKey::kMainSettings, key);
        // An empty key would name the folder; no image then, and no message.
        if (name.isEmpty()) return QImage();
        return PremultipliedSkinImage(SkinPath(programDirectory, skinFolder, name));
    };
    PopupFrameSkin skin;
    skin.frame = image(SkinKey::kBackImageUp);
    // Four numbers; any that are missing read as 0 and negatives are raised to 0, so "8,30,-2"
    // gives 8,30,0,0.
    const QList<int> border = ParseSkinInts(ReadSkinText(ini, SkinKey::kDialogFrame, SkinKey::kBorder), 4);
    skin.border = QMargins(qMax(0, border[0]), qMax(0, border[1]), qMax(0, border[2]), qMax(0, border[3]));
    skin.roundSize = ReadSkinSize(ini, SkinKey::kDialogFrame, SkinKey::kRoundSize);
    skin.titleRect = ReadSkinRect(ini, SkinKey::kDialogFrame, SkinKey::kTitlePosition);
    skin.closeDistance = ReadSkinPoint(ini, SkinKey::kDialogFrame, SkinKey::kCloseDistance);
    // Read as left,top,right,bottom: "0,0,20,18" gives a 20x18 rectangle at the origin, cut out of
    // each of the four close images.
    const QRect closeRect = ReadSkinRect(ini, SkinKey::kDialogFrame, SkinKey::kClosePosition);
    // A reversed rectangle has negative width or height, which becomes 0.
    skin.closeSize = QSize(qMax(0, closeRect.width()), qMax(0, closeRect.height()));
    skin.closeNormal = CLoadBmp::CropBitmap(image(SkinKey::kCloseUp), closeRect);
    skin.closeHover = CLoadBmp::CropBitmap(image(SkinKey::kCloseOver), closeRect);
    skin.closePressed = CLoadBmp::CropBitmap(image(SkinKey::kCloseDown), closeRect);
    skin.closeDisabled = CLoadBmp::CropBitmap(image(SkinKey::kCloseDisable), closeRect);
    return skin;
}
}  // namespace

PopupFrameSkin& GetPopupFrameSkin() {
    static PopupFrameSkin skin;
    if (std::optional<PopupSkinFile>& pending = PendingFile()) {
        // Copied first: reset() destroys the object that pending refers to.
        const PopupSkinFile file = *pending;
        pending.reset();
        // The whole skin is replaced, so a key missing from the new file leaves its field empty
        // instead of keeping the old value.
        skin = ReadPopupFrameSkin(file.programDirectory, file.skinFolder, file.fileName);
    }
    return skin;
}

void LoadPopupFrameSkin(const QString& programDirectory, const QString& skinFolder, const QString& fileName) {
    // A later call before the next GetPopupFrameSkin overwrites this one; only the last file named
    // is read.
    PendingFile() = PopupSkinFile{programDirectory, skinFolder, fileName};
}
