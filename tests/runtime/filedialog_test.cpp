// The file-open dialog's filter and its scripted answers.

#include "runtime/ui/filedialog.h"
#include "support/printers.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Whether the Qt filter lets a name through, as QFileDialog reads it.
bool shows(const QString &nameFilter, const QString &name) {
    static const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)$"));
    for (const QString &entry : nameFilter.split(QStringLiteral(";;"))) {
        for (const QString &p : patterns.match(entry).captured(1).split(u' ', Qt::SkipEmptyParts))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch())
                return true;
    }
    return false;
}

TEST(FileDialog, PatternsMatchNamesInEitherCase) {
    struct Case {
        const char *filter;
        const char *qt;
        std::vector<std::pair<const char *, bool>> names;
    };
    const std::vector<Case> cases = {
        {"DB files(*.DB),*.DB", "DB files(*.DB) (*.[dD][bB])",
         {{"vemb10.db", true}, {"VEMB10.DB", true}, {"vemb10.db.bak", false}, {"vemb.txt", false}}},
        {"files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ", "files(*.ZIP) (*.[zZ][iI][pP]);;files(*.ARJ) (*.[aA][rR][jJ])",
         {{"jgb.zip", true}, {"jgb.Arj", true}, {"jgb.rar", false}}},
        {"文本文件,*.txt;*.TXT", "文本文件 (*.[tT][xX][tT] *.[tT][xX][tT])", {{"代码.Txt", true}}},
    };
    for (const Case &c : cases) {
        const QString qt = rt::qtNameFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(qt, QString::fromUtf8(c.qt));
        for (const auto &[name, shown] : c.names)
            EXPECT_EQ(shows(qt, QString::fromUtf8(name)), shown) << c.filter << " " << name;
    }
}

TEST(FileDialog, AnswersComeFromTheHandler) {
    rt::FileOpenRequest seen;
    auto previous = rt::setFileOpenHandler([&](const rt::FileOpenRequest &r) -> std::optional<QString> {
        seen = r;
        return r.title == u"cancel" ? std::nullopt : std::optional<QString>(QStringLiteral("/media/usb/备份/vemb10.db"));
    });
    QString path = QStringLiteral("stale"), name = QStringLiteral("stale");
    EXPECT_EQ(rt::GetFileOpenName(QStringLiteral("导入文件选择:"), path, name, QStringLiteral("DB"),
                                  QStringLiteral("DB files(*.DB),*.DB")),
              1);
    EXPECT_EQ(path, QStringLiteral("/media/usb/备份/vemb10.db"));
    EXPECT_EQ(name, QStringLiteral("vemb10.db"));
    EXPECT_EQ(seen.extension, QStringLiteral("DB"));
    EXPECT_EQ(rt::GetFileOpenName(QStringLiteral("cancel"), path, name), 0);
    EXPECT_EQ(path, QString());
    EXPECT_EQ(name, QString());
    // The next dialog starts where the last file was chosen.
    EXPECT_EQ(seen.directory, QStringLiteral("/media/usb/备份"));
    rt::setFileOpenHandler(previous);
}

} // namespace
