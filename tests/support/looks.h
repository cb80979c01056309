#pragma once
// How a control is drawn, for tests of what the user sees.

#include <QColor>
#include <QImage>
#include <QLineEdit>

namespace vtest {

// The colour a field is drawn with inside its frame, near its right end
// (where no text stands).
inline QColor fieldBackground(QLineEdit *e) {
    const QImage img = e->grab().toImage();
    return img.pixelColor(img.width() - 6, img.height() / 2);
}

// The background an ordinary enabled field of the same size gets in the same
// window.
inline QColor enabledFieldBackground(QLineEdit *like) {
    QLineEdit ref(like->parentWidget());
    ref.setGeometry(like->geometry());
    ref.setFont(like->font());
    ref.show();
    return fieldBackground(&ref);
}

} // namespace vtest
