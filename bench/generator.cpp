/*
 * Fills a fresh installation with random but repeatable rows, and can add institutions to the
 * finished database later. generateInstallation builds each achievement with achievementRow and
 * its dependent rows with childRow, which repeats the achievement's two key values; both walk the
 * table's column definitions and fall back on valueFor. One seeded generator is passed down by
 * reference, so an extra or missing draw anywhere changes all the rows after it. The rows go in
 * through statements prepared once, in one transaction.
 */
#include "bench/generator.h"
#include "bench/measure.h"

#include "app/provision.h"
#include "certificates/installationfiles.h"
#include "app/startup.h"
#include "datawindows/schema.h"
#include "runtime/transaction.h"

#include <QDate>
#include <QStringList>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlQuery>

#include <cmath>

namespace bench {
namespace {

// Common characters (all in GB2312), so every value can be written as GBK.
const QString &hanzi() {
    static const QString chars = QStringLiteral(
        "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后"
        "多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合"
        "还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只"
        "没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边"
        "流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造"
        "百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例"
        "真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林律叫且"
        "究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克何"
        "除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满"
        "县局照参红细引听该铁价严龙飞");
    return chars;
}

const char *kSurnames = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁";

// The pool must not be empty. It is indexed by UTF-16 unit, so each of its characters has to fit
// in one unit; characters may repeat in the result.
QString pick(QRandomGenerator &rng, const QString &pool, int n) {
    QString s;
    s.reserve(n);
    for (int i = 0; i < n; ++i)
        s += pool[static_cast<qsizetype>(rng.bounded(static_cast<quint32>(pool.size())))];
    return s;
}

QString personName(QRandomGenerator &rng) {
    static const QString surnames = QString::fromUtf8(kSurnames);
    return pick(rng, surnames, 1) + pick(rng, hanzi(), 1 + static_cast<int>(rng.bounded(2)));
}

QString unitName(QRandomGenerator &rng) {
    // A few thousand distinct units, many achievements each.
    const quint32 u = rng.bounded(3000u);
    // The number alone seeds a second generator, so drawing the same u again spells the same name,
    // and rng itself advances by one draw only. For u = 2 the seed is 2 * 7919 + 17 = 15855.
    QRandomGenerator r(u * 7919u + 17u);
    static const char *kinds[] = {"研究所", "大学", "研究院", "有限公司", "设计院", "医院", "中心"};
    return pick(r, hanzi(), 2) + QStringLiteral("省") + pick(r, hanzi(), 3 + static_cast<int>(r.bounded(4))) +
           QString::fromUtf8(kinds[r.bounded(7u)]);
}

// Built as text, so leading zeros are kept.
QString digits(QRandomGenerator &rng, int n) {
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + static_cast<char16_t>(rng.bounded(10u)));
    return s;
}

QString asciiText(QRandomGenerator &rng, int n) {
    static const QString pool = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789-");
    return pick(rng, pool, n);
}

// A plausible value for a column of the schema.
QVariant valueFor(QRandomGenerator &rng, const dw::ColumnDef &c) {
    const QString name = c.qname();
    const bool unused = QString::fromUtf8(c.label).contains(QStringLiteral("未用"));
    // A column labelled unused stays NULL nine times in ten. The remaining tenth still meets the
    // 25 % test below, so about 7.5 % of its rows get a value.
    if (unused && rng.bounded(10u) != 0)
        return QVariant();
    if (rng.bounded(100u) < 25)
        return QVariant();   // left empty
    switch (c.type) {
    case dw::ColType::LongVarchar:
        return chineseText(rng, 150 + static_cast<int>(rng.bounded(450u)), true);
    case dw::ColType::Integer:
        return static_cast<int>(rng.bounded(50u));
    case dw::ColType::Numeric: {
        // At most six digits stand before the point, however wide the column is. With width 12 and
        // scale 2, max is 1,000,000 and the value is cut, not rounded, to two decimals, so it
        // stays below max.
        const int intDigits = std::min(6, c.width - c.scale);
        const double max = std::pow(10.0, intDigits);
        const double v = std::floor(rng.generateDouble() * max * std::pow(10.0, c.scale)) / std::pow(10.0, c.scale);
        return v;
    }
    case dw::ColType::Date:
        // The offset is 0 to 8699 days, so the latest date is 2023-10-26.
        return QDate(2000, 1, 1).addDays(static_cast<qint64>(rng.bounded(8700u)));
    case dw::ColType::Char:
        // Text columns leave the switch here; the name and width tests below choose their value,
        // and the first that fits wins.
        break;
    }
    const int w = c.width;
    // Narrow columns are treated as codes: width 3 is filled completely, width 2 gets one or two
    // digits.
    if (w <= 3)
        return digits(rng, w == 3 ? 3 : 1 + static_cast<int>(rng.bounded(static_cast<quint32>(w))));
    // The name tests stand before the wider width ranges, because a telephone or mail column would
    // otherwise get plain digits or Chinese text.
    if (name.contains(QStringLiteral("tel")) || name == u"item_39" || name == u"item_40" || name == u"item_41_2" ||
        name == u"item_174")
        return QStringLiteral("0") + digits(rng, 2) + u'-' + digits(rng, 8);
    if (name.contains(QStringLiteral("mail")) || name == u"item_61" || name == u"item_175")
        return asciiText(rng, 6 + static_cast<int>(rng.bounded(6u))) + QStringLiteral("@example.cn");
    // Four to nine digits, cut to the width: a column of width 5 gets four or five.
    if (w <= 14)
        return digits(rng, std::min(w, 4 + static_cast<int>(rng.bounded(6u))));
    if (w <= 22)
        return rng.bounded(2u) ? asciiText(rng, std::min(w, 8 + static_cast<int>(rng.bounded(8u))))
                               : personName(rng);
    // Half the width is the upper bound because a Chinese character takes two bytes in GBK. For w
    // = 60 the draw gives 4 to 23 characters; the punctuation chineseText adds comes on top.
    return chineseText(rng, std::min(w / 2, 4 + static_cast<int>(rng.bounded(static_cast<quint32>(w / 3)))), false);
}

} // namespace

// n counts the Chinese characters only, so the result is usually longer than n once it has
// punctuation, and it need not end with a full stop.
QString chineseText(QRandomGenerator &rng, int n, bool paragraphs) {
    QString s;
    s.reserve(n + n / 8);
    int sentence = 0;
    for (int i = 0; i < n; ++i) {
        s += hanzi()[static_cast<qsizetype>(rng.bounded(static_cast<quint32>(hanzi().size())))];
        // No mark can follow before the seventh character since the last one; from there each
        // character has a chance of one in eight, which makes about 14 characters between marks.
        // Because of the short circuit, the draw is made only from the seventh on.
        if (++sentence > 6 && rng.bounded(8u) == 0) {
            sentence = 0;
            // Six in ten marks are commas. Only k = 9 ends a paragraph, and without paragraphs it
            // becomes a plain full stop.
            const quint32 k = rng.bounded(10u);
            if (k < 6)
                s += u'，';
            else if (paragraphs && k == 9)
                s += QStringLiteral("。\r\n");
            else
                s += u'。';
        }
    }
    return s;
}

QVariantList achievementRow(QRandomGenerator &rng, qint64 serial) {
    const dw::TableDef &t = dw::tableRef(u"vemb");
    QVariantList row;
    row.reserve(static_cast<qsizetype>(t.columns.size()));
    for (const dw::ColumnDef &c : t.columns) {
        const QString name = c.qname();
        // The key comes from serial without any draw. Serial 25 gives item_4 "2001000025" (2000 +
        // 25 % 24, then six digits) and item_dqdm "125"; the serial inside item_4 keeps it unique,
        // while item_dqdm repeats over the thirty codes 100 to 129.
        if (name == u"item_4")
            row << QStringLiteral("%1%2").arg(2000 + serial % 24).arg(serial, 6, 10, QLatin1Char('0'));
        else if (name == u"item_dqdm")
            row << QStringLiteral("1%1").arg(serial % 30, 2, 10, QLatin1Char('0'));
        else if (name == u"item_3")
            row << chineseText(rng, 8 + static_cast<int>(rng.bounded(22u)), false) + QStringLiteral("研究");
        else if (name == u"item_9")
            row << unitName(rng);
        else
            row << valueFor(rng, c);
    }
    return row;
}

QVariantList childRow(QRandomGenerator &rng, const QString &table, const QString &item4, const QString &dqdm,
                      int serial) {
    const dw::TableDef &t = dw::tableRef(table);
    QVariantList row;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const dw::ColumnDef &c = t.columns[i];
        // The first three columns are filled by position, so a child table must begin with the two
        // key columns and the row number. Columns labelled as a name or a unit are never left
        // empty; the others may be.
        if (i == 0)
            row << item4;
        else if (i == 1)
            row << dqdm;
        else if (i == 2)
            row << serial;
        else if (QString::fromUtf8(c.label).contains(QStringLiteral("姓名")))
            row << personName(rng);
        else if (QString::fromUtf8(c.label).contains(QStringLiteral("单位")))
            row << unitName(rng);
        else
            row << valueFor(rng, c);
    }
    return row;
}

// err may be null here, but out may not. The counts are added to what out already holds, so pass a
// new Generated.
bool generateInstallation(const QString &dir, const GeneratorOptions &opt, Generated *out, QString *err) {
    QString msg;
    vemb::registerCertificateInstallationFiles();
    if (vemb::newInstallation(dir, &msg) != vemb::ProvisionResult::Created) {
        if (err)
            *err = msg;
        return false;
    }
    rt::Transaction tr;
    if (!vemb::connectFromIni(tr, dir)) {
        if (err)
            *err = tr.SQLErrText;
        return false;
    }
    out->dir = dir;
    out->dbFile = tr.databaseFile();
    QRandomGenerator rng(opt.seed);

    // One placeholder for each column, in table order. The row functions append exactly one value
    // per column in that same order, and run binds them by index.
    auto insertSql = [](const dw::TableDef &t) {
        QStringList marks;
        for (size_t i = 0; i < t.columns.size(); ++i)
            marks << QStringLiteral("?");
        return QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(t.qname(), t.columnNames().join(u','), marks.join(u','));
    };
    const QStringList children = {QStringLiteral("cgwcr"), QStringLiteral("cgwcdw"), QStringLiteral("jdwyhmd"),
                                  QStringLiteral("zlqk")};
    // Runs parallel to children: the mean at index k belongs to the table at index k, so both
    // lists must change together.
    const double per[] = {opt.completers, opt.units, opt.committee, opt.patents};
    bool ok = true;
    {
        // The block ends the transaction scope before the connection is closed below.
        rt::TransactionScope scope(tr);
        QSqlQuery main(tr.database());
        main.prepare(insertSql(dw::tableRef(u"vemb")));
        std::vector<std::unique_ptr<QSqlQuery>> child;
        for (const QString &c : children) {
            child.push_back(std::make_unique<QSqlQuery>(tr.database()));
            child.back()->prepare(insertSql(dw::tableRef(c)));
        }
        auto run = [&](QSqlQuery &q, const QVariantList &values) {
            for (qsizetype i = 0; i < values.size(); ++i)
                q.bindValue(static_cast<int>(i), values[i]);
            if (!q.exec()) {
                if (err)
                    *err = q.lastError().text();
                return false;
            }
            return true;
        };
        for (qint64 i = 0; ok && i < opt.achievements; ++i) {
            const QVariantList row = achievementRow(rng, i);
            ok = run(main, row);
            ++out->achievements;
            // With a mean of 5 the formula gives 0 to 10 rows, the two ends half as likely as the
            // numbers between; with 0.5 it gives 0 or 1 equally often.
            for (qsizetype k = 0; ok && k < children.size(); ++k) {
                // Around the mean: 0 .. 2 x mean rows.
                const int n = static_cast<int>(std::floor(rng.generateDouble() * 2.0 * per[static_cast<size_t>(k)] + 0.5));
                for (int s = 1; ok && s <= n; ++s) {
                    // The keys are read back from the row just inserted, so parent and child
                    // cannot differ.
                    ok = run(*child[k], childRow(rng, children[k], row[dw::tableRef(u"vemb").columnIndex(u"item_4")].toString(),
                                                 row[dw::tableRef(u"vemb").columnIndex(u"item_dqdm")].toString(), s));
                    ++out->childRows;
                }
            }
        }
        // The prepared statements are released before the commit and the Disconnect, so none is
        // still open on the connection.
        main = QSqlQuery();
        child.clear();
        if (ok)
            ok = scope.commit();
        // A failed insert has already left its own message in err; only an empty err takes the
        // transaction's text. This relies on err being empty on entry.
        if (!ok && err && err->isEmpty())
            *err = tr.SQLErrText;
    }
    tr.Disconnect();
    return ok;
}

// Unlike in generateInstallation, err must not be null.
bool addInstitutions(const QString &dbFile, bool allUnexported, QString *err) {
    rt::Transaction tr;
    if (!connectTo(tr, dbFile)) {
        *err = tr.SQLErrText;
        return false;
    }
    QRandomGenerator rng(20261229);
    QStringList names;
    // Names are read before the transaction starts. The callback returns false at the 1200th name,
    // so at least 800 of the 2,000 institutions get an invented one.
    tr.select(QStringLiteral("SELECT DISTINCT item_9 FROM vemb WHERE item_9 IS NOT NULL ORDER BY item_9"), {},
              [&](const QSqlRecord &r) {
                  names << r.value(0).toString();
                  return names.size() < 1200;
              });
    rt::TransactionScope scope(tr);
    // The chain stops at the first statement that fails. The old rows of userid go first, so the
    // agency is the only one left.
    bool ok = (!allUnexported || tr.exec(QStringLiteral("UPDATE vemb SET item_sjdc = '0'"))) &&
              tr.exec(QStringLiteral("DELETE FROM userid")) &&
              tr.exec(QStringLiteral("INSERT INTO userid (unit_code, unit_name, unit_level) VALUES ('101', ?, '1')"),
                      {QStringLiteral("某省科学技术厅")});
    QSqlQuery unit(tr.database());
    unit.prepare(QStringLiteral("INSERT INTO unit (item_9, unitcode, unitlevel, item_37, unitintroduce, advantage, "
                                "chiefexpertintro, studydirection) VALUES (?, ?, '1', ?, ?, ?, ?, ?)"));
    QSqlQuery expert(tr.database());
    expert.prepare(QStringLiteral("INSERT INTO unitexpert (unitcode, item_187, item_180, item_181, item_186) "
                                  "VALUES (?, ?, ?, '1', ?)"));
    for (int i = 0; ok && i < 2000; ++i) {
        const QString code = QStringLiteral("U%1").arg(i, 9, 10, QLatin1Char('0'));
        unit.bindValue(0, i < names.size() ? names[i] : bench::chineseText(rng, 10, false) + QStringLiteral("研究院"));
        unit.bindValue(1, code);
        unit.bindValue(2, bench::chineseText(rng, 20, false));
        // Placeholders 3 to 6 are the four long texts; unitlevel is a literal in the statement and
        // takes no index.
        for (int k = 3; k < 7; ++k)
            unit.bindValue(k, bench::chineseText(rng, 200 + static_cast<int>(rng.bounded(400u)), true));
        ok = unit.exec();
        for (int e = 1; ok && e <= 5; ++e) {
            // The unit's code links the expert to it, and e numbers the experts from 1 within each
            // unit.
            expert.bindValue(0, code);
            expert.bindValue(1, e);
            expert.bindValue(2, bench::chineseText(rng, 3, false));
            expert.bindValue(3, bench::chineseText(rng, 60, false));
            ok = expert.exec();
        }
    }
    // The texts have to be read before the queries are replaced below, which would lose their
    // errors.
    if (!ok)
        *err = unit.lastError().text() + expert.lastError().text() + tr.SQLErrText;
    unit = QSqlQuery();
    expert = QSqlQuery();
    return ok && scope.commit();
}

} // namespace bench
