// The certificate documents: the project's own templates, their bookmarks,
// the filling, and the saved file read back by other readers.

#include "certificates/certificate.h"
#include "certificates/document.h"
#include "support/files.h"
#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <zip.h>

#include <map>

namespace {

using vemb::CertificateKind;

// A certificate's data as the window would have it.
vemb::CertificateData unitData() {
    vemb::CertificateData d;
    d.kind = CertificateKind::Unit;
    d.hasRow = true;
    d.fields = {{u"vtitle"_qs, u"　　经审查核实“A&B<C>”被确认为北京市科学技术成果，特发此证。"_qs},
                {u"vitem_120"_qs, QString(16, u' ')},
                {u"wcdw1"_qs, u" 第一完成单位 "_qs},
                {u"wcdw2"_qs, u"\t单位乙"_qs},
                {u"wcdw3"_qs, u""_qs},
                {u"wcdw4"_qs, u""_qs},
                {u"wcdw5"_qs, u""_qs},
                {u"wcdw6"_qs, QString()},
                {u"fzjg"_qs, u"北京市科学技术委员会"_qs},
                {u"year"_qs, u"2026"_qs},
                {u"month"_qs, u"3"_qs},
                {u"day"_qs, u"5"_qs}};
    return d;
}

vemb::CertificateData completerData() {
    vemb::CertificateData d;
    d.kind = CertificateKind::Completer;
    d.hasRow = true;
    d.fields = {{u"vitem_180"_qs, u"王伟"_qs},       {u"vcity"_qs, u"北京市"_qs},
                {u"vitem_120"_qs, u"京科成-01"_qs},  {u"vitem_3"_qs, u"新型材料的研制"_qs},
                {u"item_185"_qs, QString()},         {u"pitem_180"_qs, u"王伟"_qs},
                {u"vitem_187"_qs, u"2"_qs},          {u"vmax"_qs, u"3"_qs},
                {u"vfzjg"_qs, u"北京市科学技术委员会"_qs}, {u"year"_qs, u"2026"_qs},
                {u"month"_qs, u"12"_qs},             {u"day"_qs, u"31"_qs}};
    return d;
}

// The document part, as the unzip program reads it out of the archive.
QByteArray documentXml(const QString &docx) {
    QProcess p;
    p.start(u"unzip"_qs, {u"-p"_qs, docx, u"word/document.xml"_qs});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// The text between each bookmark's start and end, read with Qt's XML stream
// reader (a reader of its own, not the one that filled the document).
std::map<QString, QString> bookmarkTextsByStream(const QByteArray &xml) {
    std::map<QString, QString> out;
    std::map<QString, QString> open;   // id -> name
    QXmlStreamReader r(xml);
    bool inText = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QStringView n = r.qualifiedName();
            if (n == u"w:bookmarkStart") {
                const QString name = r.attributes().value(u"w:name"_qs).toString();
                open[r.attributes().value(u"w:id"_qs).toString()] = name;
                out[name];
            } else if (n == u"w:bookmarkEnd") {
                open.erase(r.attributes().value(u"w:id"_qs).toString());
            } else if (n == u"w:t") {
                inText = true;
            } else if (n == u"w:tab") {
                for (const auto &o : open)
                    out[o.second] += u'\t';
            }
        } else if (r.isEndElement() && r.qualifiedName() == u"w:t") {
            inText = false;
        } else if (r.isCharacters() && inText) {
            for (const auto &o : open)
                out[o.second] += r.text();
        }
    }
    EXPECT_FALSE(r.hasError()) << qPrintable(r.errorString());
    return out;
}

// A .docx made of the built-in template with one bookmark taken out.
QByteArray templateWithout(CertificateKind kind, const QString &bookmark) {
    QFile f(kind == CertificateKind::Unit ? u":/templates/wcdwzs.xml"_qs : u":/templates/wcrzs.xml"_qs);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray xml = f.readAll();
    const QByteArray mark = "w:name=\"" + bookmark.toUtf8() + "\"";
    EXPECT_TRUE(xml.contains(mark));
    xml.replace(mark, "w:name=\"_removed\"");

    QTemporaryDir tmp;
    const QString path = tmp.filePath(u"t.docx"_qs);
    vtest::writeFile(path, vemb::builtInTemplate(kind));
    int zerr = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), 0, &zerr);
    EXPECT_TRUE(za);
    if (!za)
        return {};
    zip_source_t *part = zip_source_buffer(za, xml.constData(), static_cast<zip_uint64_t>(xml.size()), 0);
    EXPECT_GE(zip_file_add(za, "word/document.xml", part, ZIP_FL_OVERWRITE), 0);
    EXPECT_EQ(zip_close(za), 0);
    return vtest::readFile(path);
}

class Documents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QString err;
        ASSERT_TRUE(vemb::installTemplates(dir.path(), &err)) << qPrintable(err);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(Documents, EachTemplateCarriesExactlyTheTwelveBookmarksOfItsCertificate) {
    for (CertificateKind kind : {CertificateKind::Unit, CertificateKind::Completer}) {
        SCOPED_TRACE(vemb::templateName(kind).toStdString());
        const QByteArray docx = vtest::readFile(path(vemb::templateName(kind)));
        QString err;
        const auto names = vemb::documentBookmarks(docx, &err);
        ASSERT_TRUE(names) << qPrintable(err);
        QStringList got = *names, want = vemb::bookmarkNames(kind);
        EXPECT_EQ(want.size(), 12);
        got.sort();
        want.sort();
        EXPECT_EQ(got, want);
        // Read by another reader too.
        const auto byStream = bookmarkTextsByStream(documentXml(path(vemb::templateName(kind))));
        EXPECT_EQ(byStream.size(), 12u);
    }
}

TEST_F(Documents, AnInstallationsOwnTemplateIsNeverReplaced) {
    const QString own = path(u"wcdwzs.docx"_qs);
    vtest::writeFile(own, "the installation's own");
    ASSERT_TRUE(QFile::remove(path(u"wcrzs.docx"_qs)));
    ASSERT_TRUE(vemb::installTemplates(dir.path()));
    EXPECT_EQ(vtest::readFile(own), QByteArray("the installation's own"));
    EXPECT_EQ(vtest::readFile(path(u"wcrzs.docx"_qs)), vemb::builtInTemplate(CertificateKind::Completer));
}

TEST_F(Documents, AFilledDocumentHoldsTheTwelveValuesReadBackByOtherReaders) {
    for (const vemb::CertificateData &data : {unitData(), completerData()}) {
        SCOPED_TRACE(vemb::documentName(data.kind).toStdString());
        QString err;
        const auto saved = vemb::writeCertificateDocument(dir.path() + u'/', data, &err);
        ASSERT_TRUE(saved) << qPrintable(err);
        EXPECT_EQ(*saved, path(vemb::documentName(data.kind)));

        QProcess test;
        test.start(u"unzip"_qs, {u"-tq"_qs, *saved});
        ASSERT_TRUE(test.waitForFinished(30000));
        EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().constData();

        const auto texts = bookmarkTextsByStream(documentXml(*saved));
        ASSERT_EQ(texts.size(), 12u);
        for (const auto &[name, value] : vemb::bookmarkValues(data)) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(texts.count(name));
            EXPECT_EQ(texts.at(name), value);
        }
    }
    // The forms survive the round trip: blanks gone, tab, &, < and U+3000 kept.
    const auto unit = bookmarkTextsByStream(documentXml(path(u"wcdwzs1.docx"_qs)));
    EXPECT_EQ(unit.at(u"wcdw1"_qs), u"第一完成单位"_qs);
    EXPECT_EQ(unit.at(u"wcdw2"_qs), u"\t单位乙"_qs);
    EXPECT_EQ(unit.at(u"vitem_120"_qs), u""_qs);
    EXPECT_TRUE(unit.at(u"vtitle"_qs).startsWith(u"　　经审查核实“A&B<C>”"_qs));
    const auto person = bookmarkTextsByStream(documentXml(path(u"wcrzs1.docx"_qs)));
    EXPECT_EQ(person.at(u"item_185"_qs), u""_qs);
    EXPECT_EQ(person.at(u"month"_qs), u"12"_qs);
    // The texts around the bookmarks stay.
    const QByteArray xml = documentXml(path(u"wcrzs1.docx"_qs));
    EXPECT_TRUE(xml.contains("主要完成人共"));
}

TEST_F(Documents, LibreOfficeReadsTheFilledDocumentWhereItIsInstalled) {
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_qs);
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed; the XML is read back above";
    QString err;
    const auto saved = vemb::writeCertificateDocument(dir.path(), unitData(), &err);
    ASSERT_TRUE(saved) << qPrintable(err);
    QProcess p;
    p.start(soffice, {u"--headless"_qs, u"--convert-to"_qs, u"txt:Text (encoded):UTF8"_qs, u"--outdir"_qs,
                      dir.path(), *saved});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString text = QString::fromUtf8(vtest::readFile(path(u"wcdwzs1.txt"_qs)));
    for (const auto &[name, value] : vemb::bookmarkValues(unitData()))
        EXPECT_TRUE(text.contains(value)) << qPrintable(name);
}

TEST_F(Documents, AMissingBookmarkOrTemplateIsReportedAndNothingIsSaved) {
    // An older document stays as it was.
    const QString target = path(u"wcdwzs1.docx"_qs);
    vtest::writeFile(target, "older");
    vtest::writeFile(path(u"wcdwzs.docx"_qs), templateWithout(CertificateKind::Unit, u"wcdw4"_qs));
    QString err;
    EXPECT_FALSE(vemb::writeCertificateDocument(dir.path(), unitData(), &err));
    EXPECT_TRUE(err.contains(u"wcdw4"_qs)) << qPrintable(err);
    EXPECT_EQ(vtest::readFile(target), QByteArray("older"));

    ASSERT_TRUE(QFile::remove(path(u"wcrzs.docx"_qs)));
    err.clear();
    EXPECT_FALSE(vemb::writeCertificateDocument(dir.path(), completerData(), &err));
    EXPECT_TRUE(err.contains(u"wcrzs.docx"_qs)) << qPrintable(err);
    EXPECT_FALSE(QFileInfo::exists(path(u"wcrzs1.docx"_qs)));

    // A file that is not a document.
    vtest::writeFile(path(u"wcrzs.docx"_qs), "not a zip");
    err.clear();
    EXPECT_FALSE(vemb::writeCertificateDocument(dir.path(), completerData(), &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(u"wcrzs1.docx"_qs)));
    // Nothing else was left beside the documents.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(Documents, ASecondRunReplacesTheDocumentAndTheTwoKindsStayApart) {
    vemb::CertificateData first = unitData(), second = unitData();
    second.fields[8].second = u"另一个发证机关"_qs;
    ASSERT_TRUE(vemb::writeCertificateDocument(dir.path(), first));
    ASSERT_TRUE(vemb::writeCertificateDocument(dir.path(), completerData()));
    ASSERT_TRUE(vemb::writeCertificateDocument(dir.path(), second));
    EXPECT_EQ(bookmarkTextsByStream(documentXml(path(u"wcdwzs1.docx"_qs))).at(u"fzjg"_qs), u"另一个发证机关"_qs);
    EXPECT_EQ(bookmarkTextsByStream(documentXml(path(u"wcrzs1.docx"_qs))).at(u"vfzjg"_qs),
              u"北京市科学技术委员会"_qs);
}

} // namespace
