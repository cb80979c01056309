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

LayoutItem inRow(int row, LayoutItem i) {
    i.row = row;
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

    // From the text down, rows: a long text pushes the rows below it down
    // into the room they leave free.
    it.push_back(inRow(1, field(411, 360, 4105, 804, "vtitle", 36, Align::Left, true)));

    it.push_back(inRow(2, text(407, 1200, "完成单位:", 20)));
    const int unitY[] = {1204, 1324, 1436, 1548, 1660, 1772};
    const char *unitField[] = {"wcdw1", "wcdw2", "wcdw3", "wcdw4", "wcdw5", "wcdw6"};
    for (int i = 0; i < 6; ++i)
        it.push_back(inRow(2 + i, field(1058, unitY[i], 3450, 110, unitField[i], 20)));

    it.push_back(inRow(8, text(1792, 2060, "发证机关:", 20)));
    it.push_back(inRow(8, field(2423, 2060, 2245, 110, "fzjg", 20)));

    // The date line: each number in a box that ends where its word begins,
    // so that two-digit months and days keep clear of the words.
    const size_t dateFrom = it.size();
    it.push_back(text(1792, 2240, "发证日期:", 20));
    it.push_back(field(2423, 2240, 290, 110, "year", 20, Align::Right));
    it.push_back(text(2725, 2240, "年", 20));
    it.push_back(field(2860, 2240, 140, 110, "month", 20, Align::Centre));
    it.push_back(text(3005, 2240, "月", 20, Face::Kai));
    it.push_back(field(3140, 2240, 140, 110, "day", 20, Align::Centre));
    it.push_back(text(3285, 2240, "日", 20));
    for (size_t i = dateFrom; i < it.size(); ++i)
        it[i].row = 9;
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

    // The right half: what, who, by whom and when, in rows; a long name
    // first takes the room the rows below leave free.
    const size_t rightFrom = it.size();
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
    // Each line of the right half is a row: the items that start on it.
    const int rowTops[] = {424, 584, 972, 1156, 1320, 1580};
    for (size_t i = rightFrom; i < it.size(); ++i)
        for (int r = 0; r < 6; ++r)
            if (it[i].y >= rowTops[r] && it[i].y < rowTops[r] + 60)
                it[i].row = r + 1;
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

double legibleFloor(double points) { return std::min(points, std::max(0.6 * points, 9.0)); }

namespace {

// The drawing flags of an item's box.
int boxFlags(const LayoutItem &item, bool wrap) {
    int flags = Qt::AlignTop | Qt::TextDontClip;
    flags |= item.align == Align::Centre  ? Qt::AlignHCenter
             : item.align == Align::Right ? Qt::AlignRight
                                          : Qt::AlignLeft;
    if (wrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

// How far a one-line text of a row shrinks to stay on one line before it
// wraps instead.
constexpr double kOneLineShrink = 0.8;

// The gap kept between a row that grew and the row it pushes down.
constexpr double kRowGapUnits = 16;

} // namespace

std::vector<PlacedItem> arrangeCertificate(const CertificateLayout &layout, const CertificateData &data,
                                           QPagedPaintDevice &device) {
    std::vector<PlacedItem> out;
    if (!data.hasRow)
        return out;
    const QSizeF pageMm = device.pageLayout().fullRect(QPageLayout::Millimeter).size();
    const PageMapping m = mapToPage(layout, pageMm);
    // Font sizes in points are resolved at the device's own resolution.
    const double pxPerUnitX = m.mmPerUnitX * device.logicalDpiX() / 25.4;
    const double pxPerUnitY = m.mmPerUnitY * device.logicalDpiY() / 25.4;
    const double pxX = device.logicalDpiX() / 25.4, pxY = device.logicalDpiY() / 25.4;

    struct Work {
        PlacedItem p;
        double nominal = 0, floor = 0;
        double needPx = 0;       // the text's height at its size in its box's width
        bool grows = false;      // needs more than its box at full size
    };
    std::vector<Work> work;
    for (const LayoutItem &item : layout.items) {
        Work w;
        w.p.item = &item;
        w.p.text = itemText(item, data);
        if (w.p.text.isEmpty())
            continue;
        w.nominal = item.points * m.scale;
        w.floor = item.field.isEmpty() ? w.nominal : legibleFloor(w.nominal);
        w.p.points = w.nominal;
        work.push_back(std::move(w));
    }

    const double huge = 1e7;
    auto measure = [&](Work &w) {
        const LayoutItem &item = *w.p.item;
        const QFontMetricsF fm(fontFor(item.face, w.p.points, item.bold), &device);
        if (item.w <= 0) {
            w.needPx = fm.height();
            return;
        }
        const QRectF probe(0, 0, item.w * pxPerUnitX, huge);
        w.needPx = fm.boundingRect(probe, boxFlags(item, w.p.wrapped), w.p.text).height();
    };
    // Sizes at `fraction` of the full size (the texts that grew only): a
    // one-line text shrinks to its width, down to the floor, then wraps; a
    // wrapping text of a fixed item shrinks to its box's height.
    auto size = [&](Work &w, double fraction) {
        const LayoutItem &item = *w.p.item;
        w.p.points = std::max(w.floor, w.nominal * (w.grows ? fraction : 1.0));
        w.p.wrapped = item.wrap;
        if (item.w > 0 && !item.wrap) {
            const double boxW = item.w * pxPerUnitX * 1.02;
            auto width = [&] {
                return QFontMetricsF(fontFor(item.face, w.p.points, item.bold), &device)
                    .boundingRect(QRectF(0, 0, huge, huge), boxFlags(item, false), w.p.text)
                    .width();
            };
            // A line of a row shrinks a little to stay one line, then wraps
            // and grows like the others; a fixed item shrinks to its floor.
            const double least =
                item.row > 0 ? std::max(w.floor, std::min(w.p.points, w.nominal * kOneLineShrink)) : w.floor;
            while (w.p.points > least && width() > boxW)
                w.p.points = std::max(least, w.p.points * 0.95);
            w.p.wrapped = width() > boxW;
        }
        measure(w);
        if (item.row == 0 && item.wrap && item.h > 0) {
            while (w.p.points > w.floor && w.needPx > item.h * pxPerUnitY * 1.05) {
                w.p.points = std::max(w.floor, w.p.points * 0.95);
                measure(w);
            }
        }
    };

    // The rows, in their order: each goes where it is designed or, when the
    // row above it needs more room, below that; rows that then run past the
    // extent move up into the room left free above them, the lowest first.
    // Sets each item's shift and returns where the last row ends (layout
    // units).
    std::vector<double> shift(work.size(), 0);
    auto flow = [&] {
        std::vector<int> rows;
        for (const Work &w : work)
            if (w.p.item->row > 0 && std::find(rows.begin(), rows.end(), w.p.item->row) == rows.end())
                rows.push_back(w.p.item->row);
        std::sort(rows.begin(), rows.end());
        const size_t n = rows.size();
        std::vector<double> designed(n, huge), top(n), need(n, 0);
        for (size_t k = 0; k < n; ++k) {
            for (const Work &w : work)
                if (w.p.item->row == rows[k])
                    designed[k] = std::min(designed[k], double(w.p.item->y));
            for (const Work &w : work)
                if (w.p.item->row == rows[k])
                    need[k] = std::max(need[k], w.p.item->y - designed[k] + w.needPx / pxPerUnitY);
            top[k] = k == 0 ? designed[k] : std::max(designed[k], top[k - 1] + need[k - 1] + kRowGapUnits);
        }
        double excess = n ? top[n - 1] + need[n - 1] - layout.extentH : 0;
        for (size_t k = n; k-- > 1 && excess > 0;) {
            const double room = top[k] - (top[k - 1] + need[k - 1] + kRowGapUnits);
            const double up = std::min(excess, std::max(0.0, room));
            for (size_t j = k; j < n; ++j)
                top[j] -= up;
            excess -= up;
        }
        for (size_t i = 0; i < work.size(); ++i)
            for (size_t k = 0; k < n; ++k)
                if (work[i].p.item->row == rows[k])
                    shift[i] = top[k] - designed[k];
        return n ? top[n - 1] + need[n - 1] : 0.0;
    };

    for (Work &w : work) {
        size(w, 1.0);
        const LayoutItem &item = *w.p.item;
        w.grows = item.row > 0 && item.w > 0 && (w.p.wrapped || item.wrap) && w.needPx > item.h * pxPerUnitY * 1.05;
    }
    // Growing first; shrinking the texts that grew only while the rows run
    // past the extent, none of them below its floor.
    for (double fraction = 1.0; flow() > layout.extentH && fraction > 0.3;) {
        fraction *= 0.95;
        bool smaller = false;
        for (Work &w : work)
            if (w.grows) {
                const double before = w.p.points;
                size(w, fraction);
                smaller = smaller || w.p.points < before;
            }
        if (!smaller)
            break;
    }
    flow();

    for (size_t i = 0; i < work.size(); ++i) {
        Work &w = work[i];
        const LayoutItem &item = *w.p.item;
        const QPointF tl = m.toMm(item.x, item.y + shift[i]);
        const QPointF at(tl.x() * pxX, tl.y() * pxY);
        if (item.w <= 0)
            w.p.box = QRectF(at, QSizeF(0, w.needPx));
        else {
            // A row moved down keeps the bottom of its box where it was
            // designed, unless its text needs more.
            const double room = (item.row > 0 ? item.h - std::max(0.0, shift[i]) : item.h) * pxPerUnitY;
            w.p.box = QRectF(at, QSizeF(item.w * pxPerUnitX, std::max(room, w.needPx)));
        }
        w.p.textHeight = w.needPx;
        out.push_back(std::move(w.p));
    }
    return out;
}

void paintCertificate(QPainter &painter, QPagedPaintDevice &device, const CertificateLayout &layout,
                      const CertificateData &data) {
    if (!data.hasRow)
        return;
    const std::vector<PlacedItem> placed = arrangeCertificate(layout, data, device);
    painter.save();
    painter.setPen(Qt::black);
    for (const PlacedItem &p : placed) {
        const LayoutItem &item = *p.item;
        painter.setFont(fontFor(item.face, p.points, item.bold));
        if (item.w <= 0)
            painter.drawText(QRectF(p.box.topLeft(), QSizeF(1, 1)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                             p.text);
        else
            painter.drawText(p.box, boxFlags(item, p.wrapped), p.text);
    }
    painter.restore();
}

} // namespace vemb
