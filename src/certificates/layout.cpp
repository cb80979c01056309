#include "certificates/layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace vemb {
namespace {

using Align = LayoutItem::Align;

LayoutItem text(int x, int y, const char *t, int points, Face face = Face::Song) {
    LayoutItem i;
    i.x = x;
    i.y = y;
    i.text = QString::fromUtf8(t);
    i.points = points;
    i.face = face;
    return i;
}

LayoutItem field(int x, int y, int w, int h, const char *f, int points, Align align = Align::Left,
                 bool wrap = false) {
    LayoutItem i;
    i.x = x;
    i.y = y;
    i.w = w;
    i.h = h;
    i.field = QString::fromLatin1(f);
    i.points = points;
    i.align = align;
    i.wrap = wrap;
    return i;
}

CertificateLayout buildUnitLayout() {
    CertificateLayout l;
    l.name = QStringLiteral("d_cgzs1_a");
    l.page = QPageSize::A4;
    l.orientation = QPageLayout::Landscape;
    l.extentW = 5000;
    l.extentH = 2400;
    auto &it = l.items;

    LayoutItem title = text(370, 84, "科学技术成果证书", 48, Face::Hei);
    title.w = 4160;
    title.h = 292;
    title.align = Align::Centre;
    it.push_back(title);

    // The registration number at the top right, clear of the title's end.
    it.push_back(text(3880, 184, "登记号", 16));
    LayoutItem number = field(4200, 196, 800, 90, "vitem_120", 14);
    number.bold = false;
    it.push_back(number);

    it.push_back(field(411, 360, 4105, 804, "vtitle", 36, Align::Left, true));

    it.push_back(text(407, 1200, "完成单位:", 20));
    const int unitY[] = {1204, 1324, 1436, 1548, 1660, 1772};
    const char *unitField[] = {"wcdw1", "wcdw2", "wcdw3", "wcdw4", "wcdw5", "wcdw6"};
    for (int i = 0; i < 6; ++i)
        it.push_back(field(1058, unitY[i], 3450, 110, unitField[i], 20));

    it.push_back(text(1792, 2060, "发证机关:", 20));
    it.push_back(field(2423, 2060, 2245, 110, "fzjg", 20));

    // The date line: each number in a box that ends where its word begins,
    // so that two-digit months and days keep clear of the words.
    it.push_back(text(1792, 2240, "发证日期:", 20));
    it.push_back(field(2423, 2240, 290, 110, "year", 20, Align::Right));
    it.push_back(text(2725, 2240, "年", 20));
    it.push_back(field(2860, 2240, 140, 110, "month", 20, Align::Centre));
    it.push_back(text(3005, 2240, "月", 20, Face::Kai));
    it.push_back(field(3140, 2240, 140, 110, "day", 20, Align::Centre));
    it.push_back(text(3285, 2240, "日", 20));
    return l;
}

CertificateLayout buildCompleterLayout() {
    CertificateLayout l;
    l.name = QStringLiteral("d_cgzs2");
    l.page = QPageSize::A5;
    l.orientation = QPageLayout::Landscape;
    l.extentW = 3450;
    l.extentH = 1700;
    auto &it = l.items;

    // The left half: the person, and the sentence that confirms the achievement.
    it.push_back(field(110, 140, 1600, 110, "vitem_180", 18));
    it.push_back(text(110, 392, "　　你参加完成的科技成", 16));
    it.push_back(text(137, 612, "果，经审查核实被确认为：", 16));
    it.push_back(field(110, 832, 1600, 100, "vcity", 16));
    it.push_back(text(110, 1060, "科学技术成果，特发此证。", 16));
    it.push_back(text(110, 1572, "登记号：", 16, Face::Kai));
    it.push_back(field(520, 1596, 827, 80, "vitem_120", 12));

    // The right half: what, who, by whom and when.
    it.push_back(text(1833, 424, "成果名称:", 14));
    it.push_back(field(2254, 424, 1115, 150, "vitem_3", 14, Align::Left, true));
    it.push_back(text(1838, 584, "完成单位:", 14));
    it.push_back(field(2258, 584, 1120, 348, "compute_1", 14, Align::Left, true));
    it.push_back(text(1833, 972, "主要完成人:", 14));
    it.push_back(field(2341, 972, 380, 90, "pitem_180", 14));
    it.push_back(text(2725, 972, "为第", 14));
    it.push_back(field(2907, 972, 90, 90, "vitem_187", 14, Align::Centre));
    it.push_back(text(2999, 972, "完成人", 14));
    it.push_back(text(2345, 1156, "主要完成人共", 14));
    it.push_back(field(2906, 1160, 120, 90, "vmax", 14, Align::Centre));
    it.push_back(text(3035, 1156, "人", 14));
    it.push_back(text(1833, 1324, "发证机关:", 14));
    it.push_back(field(2281, 1320, 1111, 220, "vfzjg", 14, Align::Left, true));
    it.push_back(text(1856, 1580, "发证日期:", 14));
    it.push_back(field(2281, 1580, 240, 90, "year", 14, Align::Right));
    it.push_back(text(2528, 1580, "年", 14));
    it.push_back(field(2630, 1580, 140, 90, "month", 14, Align::Centre));
    it.push_back(text(2775, 1580, "月", 14));
    it.push_back(field(2866, 1580, 115, 90, "day", 14, Align::Centre));
    it.push_back(text(2985, 1580, "日", 14));
    return l;
}

} // namespace

const CertificateLayout &unitCertificateLayout() {
    static const CertificateLayout l = buildUnitLayout();
    return l;
}

const CertificateLayout &completerCertificateLayout() {
    static const CertificateLayout l = buildCompleterLayout();
    return l;
}

const CertificateLayout &layoutFor(CertificateKind kind) {
    return kind == CertificateKind::Unit ? unitCertificateLayout() : completerCertificateLayout();
}

PageMapping mapToPage(const CertificateLayout &layout, const QSizeF &pageMm) {
    // The runtime's layout units at 96 dpi: 4.57 across and 4 down make a pixel.
    constexpr double kMmPerPx = 25.4 / 96.0;
    constexpr double kUnitMmX = kMmPerPx / 4.57;
    constexpr double kUnitMmY = kMmPerPx / 4.0;
    const double w = layout.extentW * kUnitMmX, h = layout.extentH * kUnitMmY;
    const double availW = pageMm.width() - 2 * kPageMarginMm, availH = pageMm.height() - 2 * kPageMarginMm;
    PageMapping m;
    m.scale = (w > 0 && h > 0) ? std::min(availW / w, availH / h) : 1.0;
    m.mmPerUnitX = kUnitMmX * m.scale;
    m.mmPerUnitY = kUnitMmY * m.scale;
    m.originMm = QPointF((pageMm.width() - w * m.scale) / 2, (pageMm.height() - h * m.scale) / 2);
    return m;
}

QPageLayout pageLayoutFor(const CertificateLayout &layout) {
    return QPageLayout(QPageSize(layout.page), layout.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QFont fontFor(Face face, double points, bool bold) {
    QFont f;
    switch (face) {
    case Face::Song:
        f.setFamilies({QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC"),
                       QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei")});
        break;
    case Face::Hei:
        f.setFamilies({QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                       QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("AR PL UMing CN")});
        break;
    case Face::Kai:
        f.setFamilies({QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL UMing CN"),
                       QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
        break;
    }
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QString itemText(const LayoutItem &item, const CertificateData &data) {
    return item.field.isEmpty() ? item.text : data.value(item.field);
}

void paintCertificate(QPainter &painter, QPagedPaintDevice &device, const CertificateLayout &layout,
                      const CertificateData &data) {
    if (!data.hasRow)
        return;
    const QPageLayout pl = device.pageLayout();
    const QSizeF pageMm = pl.fullRect(QPageLayout::Millimeter).size();
    const PageMapping m = mapToPage(layout, pageMm);
    const double pxPerMmX = device.logicalDpiX() / 25.4, pxPerMmY = device.logicalDpiY() / 25.4;
    // Font sizes in points are resolved at the device's own resolution.
    painter.save();
    painter.setPen(Qt::black);
    for (const LayoutItem &item : layout.items) {
        const QString t = itemText(item, data);
        if (t.isEmpty())
            continue;
        painter.setFont(fontFor(item.face, item.points * m.scale, item.bold));
        const QPointF tl = m.toMm(item.x, item.y);
        const QPointF at(tl.x() * pxPerMmX, tl.y() * pxPerMmY);
        if (item.w <= 0) {
            painter.drawText(QRectF(at, QSizeF(1, 1)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, t);
            continue;
        }
        const QRectF box(at, QSizeF(item.w * m.mmPerUnitX * pxPerMmX, item.h * m.mmPerUnitY * pxPerMmY));
        int flags = Qt::AlignTop | Qt::TextDontClip;
        flags |= item.align == Align::Centre  ? Qt::AlignHCenter
                 : item.align == Align::Right ? Qt::AlignRight
                                              : Qt::AlignLeft;
        if (item.wrap)
            flags |= Qt::TextWordWrap;
        // A long text gets a smaller size rather than running over the
        // items below its box or beyond its right edge.
        for (double points = item.points * m.scale; points > item.points * m.scale * 0.4; points *= 0.9) {
            const QFont f = fontFor(item.face, points, item.bold);
            painter.setFont(f);
            const QRectF need = QFontMetricsF(f, &device).boundingRect(box, flags, t);
            if (item.wrap ? need.height() <= box.height() * 1.05 : need.width() <= box.width() * 1.02)
                break;
        }
        painter.drawText(box, flags, t);
    }
    painter.restore();
}

} // namespace vemb
