/*
 * Loads image files from one shared folder setting and shows them on a label or a button. Both
 * constructors go through loadAppPicture, which gives a null pixmap for a missing or unreadable
 * file, and then choose between the picture and the fallback text. The folder is read at
 * construction, so it must be set before the controls are built.
 */
#include "runtime/ui/picture.h"

#include "runtime/fileops.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

namespace rt {
namespace {
QString &pictureFolder() {
    static QString folder;
    return folder;
}
} // namespace

void setPictureFolder(const QString &dir) { pictureFolder() = dir; }

QPixmap loadAppPicture(const QString &file) {
    const QString path = pictureFolder().isEmpty() ? file : joinPath(pictureFolder(), file);
    if (!QFileInfo::exists(path))
        return QPixmap();
    QImageReader reader(path);
    // A file whose extension does not match its format still loads.
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    return img.isNull() ? QPixmap() : QPixmap::fromImage(img);
}

Picture::Picture(const QString &file, const QString &fallbackText, QWidget *parent)
    : QLabel(parent) {
    QPixmap pm = loadAppPicture(file);
    m_hasImage = !pm.isNull();
    if (m_hasImage) {
        setPixmap(pm);
        setScaledContents(true);
    } else {
        setText(fallbackText);
        setAlignment(Qt::AlignCenter);
    }
}

PictureButton::PictureButton(const QString &file, const QString &fallbackText, QWidget *parent)
    : QPushButton(parent) {
    QPixmap pm = loadAppPicture(file);
    m_hasImage = !pm.isNull();
    if (m_hasImage) {
        setIcon(QIcon(pm));
        // Without this the style's default icon size would shrink a larger picture.
        setIconSize(pm.size());
        setFlat(true);
        setToolTip(fallbackText);
    } else {
        setText(fallbackText);
    }
    setAutoDefault(false);
}

} // namespace rt
