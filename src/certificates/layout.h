#pragma once
// The printed arrangement of the two certificates, as data: every item with
// its place in layout units, its typeface, size and weight, and either a
// fixed text or the name of the certificate field it prints.  One function
// maps layout units to millimetres on the page, and one paints a layout
// with a certificate's values on any paged device (the preview's printer,
// a real printer, a PDF file).

#include "certificates/certificate.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QFont;
class QPainter;
class QPagedPaintDevice;

namespace vemb {

// The typefaces the layouts name; each maps onto installed CJK fonts with
// fallbacks (fontFor).
enum class Face { Song, Hei, Kai };

struct LayoutItem {
    int x = 0, y = 0;      // top left, layout units
    int w = 0, h = 0;      // box; w 0: as wide as the text, on one line
    QString text;          // a fixed text, or
    QString field;         // the certificate field printed here
    Face face = Face::Song;
    int points = 20;
    bool bold = true;
    bool wrap = false;     // the text breaks into lines within the box
    enum class Align { Left, Centre, Right } align = Align::Left;   // within the box
    // 0: the item stays where it is designed.  Items of the same row n > 0
    // move together: a row whose text needs more room than its box grows
    // into the free part of the rows below (their boxes' unused height and
    // the gaps between them), pushing them down as far as it needs; rows
    // that then run past the extent move up into the room free above them.
    int row = 0;
};

struct CertificateLayout {
    QString name;                  // d_cgzs1_a, d_cgzs2
    QPageSize::PageSizeId page = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    int extentW = 0, extentH = 0;  // the area the items lie in, layout units
    std::vector<LayoutItem> items;
};

const CertificateLayout &unitCertificateLayout();
const CertificateLayout &completerCertificateLayout();
const CertificateLayout &layoutFor(CertificateKind kind);

// Layout units to millimetres: a layout unit is the runtime's (1/4.57 of a
// screen pixel across, 1/4 down, at 96 dpi); the whole extent is then
// scaled alike in both directions to fill the page inside kPageMarginMm,
// and centred.  Fonts scale by the same factor.
constexpr double kPageMarginMm = 10.0;
struct PageMapping {
    double mmPerUnitX = 0, mmPerUnitY = 0;
    double scale = 1;      // fill factor (applies to font sizes too)
    QPointF originMm;      // where layout point (0, 0) lies on the page
    QPointF toMm(double x, double y) const { return {originMm.x() + x * mmPerUnitX, originMm.y() + y * mmPerUnitY}; }
};
PageMapping mapToPage(const CertificateLayout &layout, const QSizeF &pageMm);

// The page layout a certificate is printed on: its size and orientation,
// no margins (the mapping keeps its own).
QPageLayout pageLayoutFor(const CertificateLayout &layout);

// The font of a typeface at a size, with fallbacks.
QFont fontFor(Face face, double points, bool bold);

// The text an item prints for the data (its fixed text or its field's value).
QString itemText(const LayoutItem &item, const CertificateData &data);

// The smallest size a field's text is shrunk to when it does not fit: 60 %
// of its printed size, but not below 9 points (unless designed smaller).
// Below that a text wraps into more lines instead.
double legibleFloor(double points);

// Where an item prints on a device for the data: its box in device pixels
// (moved and grown as the rows need), its font and its drawing flags.
struct PlacedItem {
    const LayoutItem *item = nullptr;
    QString text;
    QRectF box;         // w 0 items: their top left, as wide as the text
    double textHeight = 0;   // what the text takes of the box, from its top
    double points = 0;  // the printed size
    bool wrapped = false;
};
// The items of a layout that print something for the data, placed: rows
// first grow into free space below; only when the rows together run past
// the layout's extent do the texts that grew shrink, none below its
// legible floor.  A text too wide for its one-line box shrinks a little
// (to 80 %) and then wraps when it is in a row; a fixed one shrinks to its
// floor and then wraps.
std::vector<PlacedItem> arrangeCertificate(const CertificateLayout &layout, const CertificateData &data,
                                           QPagedPaintDevice &device);

// Paints the certificate on the current page of the device, whose painter
// origin is the paper's corner.  Nothing is painted when the data has no row.
void paintCertificate(QPainter &painter, QPagedPaintDevice &device, const CertificateLayout &layout,
                      const CertificateData &data);

} // namespace vemb
