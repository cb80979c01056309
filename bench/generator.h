#pragma once
// A realistic installation for the benchmarks: a fresh installation whose
// achievement table holds many records as the system's users fill them in
// (Chinese titles and unit names, long multi-line texts, codes, amounts and
// dates, a quarter of the fields left empty) with their completers,
// completing units, committee members and patents in proportion.
//
//   bench::Generated g;
//   bench::generateInstallation(dir, {.achievements = 100000}, &g, &err);
//
// The same seed gives the same rows.

#include <QRandomGenerator>
#include <QString>
#include <QVariantList>

namespace bench {

struct GeneratorOptions {
    int achievements = 100000;
    quint32 seed = 20240501;
    // Child rows per achievement, on average.
    double completers = 5.0;
    double units = 2.0;
    double committee = 5.0;
    double patents = 0.5;
};

struct Generated {
    QString dir;          // the installation (application directory)
    QString dbFile;       // its SQLite database
    qint64 achievements = 0;
    qint64 childRows = 0;
};

// Makes `dir` a fresh installation and fills it.  The connection used is a
// private one, closed again at the end.  False with err on failure.
bool generateInstallation(const QString &dir, const GeneratorOptions &opt, Generated *out, QString *err);

// Adds 2,000 institutions with five experts each beside the generated
// achievements (their names taken from the achievements' first units where
// there are enough) and makes the own unit a management agency; with
// allUnexported every achievement is marked not yet exported.  One
// transaction; false with err on failure.
bool addInstitutions(const QString &dbFile, bool allUnexported, QString *err);

// The values of one row of a registered table in table order, keyed by
// `serial` (achievement rows: item_4 from it; child rows: the achievement
// key given and serial as their own number).
QVariantList achievementRow(QRandomGenerator &rng, qint64 serial);
QVariantList childRow(QRandomGenerator &rng, const QString &table, const QString &item4, const QString &dqdm,
                      int serial);

// Chinese text of n characters, with commas, full stops and, when
// paragraphs is set, line breaks between paragraphs.
QString chineseText(QRandomGenerator &rng, int n, bool paragraphs);

} // namespace bench
