#pragma once
// Picture controls.  The forms name image files that are looked for in the
// application directory; the images are not part of the program, so a
// missing one leaves a text with the same role.

#include <QLabel>
#include <QPushButton>
#include <QString>

namespace rt {

// The folder the picture controls look for their files in (the
// application directory; the application sets it with its own).  Empty: the
// working directory.
void setPictureFolder(const QString &dir);
// Loads an image of that folder (format told by content).
QPixmap loadAppPicture(const QString &file);

class Picture : public QLabel {
    Q_OBJECT
public:
    Picture(const QString &file, const QString &fallbackText, QWidget *parent = nullptr);
    bool hasImage() const { return m_hasImage; }

private:
    bool m_hasImage = false;
};

class PictureButton : public QPushButton {
    Q_OBJECT
public:
    PictureButton(const QString &file, const QString &fallbackText, QWidget *parent = nullptr);
    bool hasImage() const { return m_hasImage; }

private:
    bool m_hasImage = false;
};

} // namespace rt
