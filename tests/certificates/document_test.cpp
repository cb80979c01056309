// The certificate documents: the project's own templates, their bookmarks,
// the filling, and the saved file read back by other readers.

#include "certificates/certificate.h"
#include "certificates/document.h"
#include "certificates_support.h"
#include "support/files.h"
#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <set>

namespace {

using vemb::CertificateKind;

// A certificate's data as the window would have it.
vemb::CertificateData unitData() {
    // The values cover what filling must cope with: &, < and >, which XML needs escaped, outer
    // blanks, a leading tab, a number of blanks only, and a null wcdw6 beside empty places. The
    // order matters: a test below changes fields[8] and counts on it being fzjg.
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

// Holds the twelve bookmark fields of the completer document and no compute_1. item_185 is null on
// purpose. longCompleterData() starts from this set and replaces values by name, so a renamed
// field must be renamed there too.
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
    // Also false when unzip could not be started. The empty result does not pass unnoticed: the
    // stream reader reports an empty input as an error.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// The text between each bookmark's start and end, read with Qt's XML stream
// reader (a reader of its own, not the one that filled the document).
std::map<QString, QString> bookmarkTextsByStream(const QByteArray &xml) {
    std::map<QString, QString> out;
    // An end mark carries only the id, so the name has to be remembered from the start mark.
    // Several bookmarks may be open at once, and text then counts for each of them.
    std::map<QString, QString> open;   // id -> name
    QXmlStreamReader r(xml);
    // Only characters inside w:t are text of the document; line breaks and indents between
    // elements must not get into a value.
    bool inText = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QStringView n = r.qualifiedName();
            if (n == u"w:bookmarkStart") {
                const QString name = r.attributes().value(u"w:name"_qs).toString();
                open[r.attributes().value(u"w:id"_qs).toString()] = name;
                // Creates the entry even if no text follows. Without it an empty bookmark would be
                // absent from the result, and the checks for twelve entries would fail.
                out[name];
            } else if (n == u"w:bookmarkEnd") {
                open.erase(r.attributes().value(u"w:id"_qs).toString());
            } else if (n == u"w:t") {
                inText = true;
            } else if (n == u"w:tab") {
                // A tab is an element of its own in the document, not a character in w:t, so it is
                // turned back here; otherwise "\t单位乙" would come back without its tab.
                for (const auto &o : open)
                    out[o.second] += u'\t';
            }
        } else if (r.isEndElement() && r.qualifiedName() == u"w:t") {
            inText = false;
        } else if (r.isCharacters() && inText) {
            // Appended, because the reader may deliver one text in several pieces and a value may
            // be spread over several w:t elements.
            for (const auto &o : open)
                out[o.second] += r.text();
        }
    }
    // The loop also ends at an error, so without this check a broken document would look like one
    // with fewer bookmarks.
    EXPECT_FALSE(r.hasError()) << qPrintable(r.errorString());
    return out;
}

// A .docx made of the built-in template with one bookmark taken out.
QByteArray templateWithout(CertificateKind kind, const QString &bookmark) {
    QFile f(kind == CertificateKind::Unit ? u":/templates/wcdwzs.xml"_qs : u":/templates/wcrzs.xml"_qs);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray xml = f.readAll();
    // With the closing quote only the whole name matches, not a longer one that begins the same
    // way.
    const QByteArray mark = "w:name=\"" + bookmark.toUtf8() + "\"";
    EXPECT_TRUE(xml.contains(mark));
    // The mark is renamed, not cut out, so its start and end still pair up and the XML stays
    // well-formed; all that is missing is the name.
    xml.replace(mark, "w:name=\"_removed\"");

    QTemporaryDir tmp;
    const QString path = tmp.filePath(u"t.docx"_qs);
    vtest::writeFile(path, vemb::builtInTemplate(kind));
    int zerr = 0;
    // The archive is opened by path, which is why the template is first written to a temporary
    // directory that disappears when the function returns.
    zip_t *za = zip_open(QFile::encodeName(path).constData(), 0, &zerr);
    EXPECT_TRUE(za);
    if (!za)
        return {};
    // The last argument 0 leaves the buffer with the caller: libzip neither copies nor frees it,
    // so xml must stay alive and unchanged until zip_close has written the archive.
    zip_source_t *part = zip_source_buffer(za, xml.constData(), static_cast<zip_uint64_t>(xml.size()), 0);
    EXPECT_GE(zip_file_add(za, "word/document.xml", part, ZIP_FL_OVERWRITE), 0);
    // The new part is written only at the close, so the file must not be read back before it.
    EXPECT_EQ(zip_close(za), 0);
    return vtest::readFile(path);
}

// A .docx with some of its parts replaced.
QByteArray withParts(const QByteArray &docx, const std::vector<std::pair<const char *, QByteArray>> &parts) {
    // Works on a temporary copy and returns its bytes; docx itself stays as it is. Parts that are
    // not named are kept, and a name the archive doesn't have yet would be added.
    QTemporaryDir tmp;
    const QString path = tmp.filePath(u"t.docx"_qs);
    vtest::writeFile(path, docx);
    int zerr = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), 0, &zerr);
    EXPECT_TRUE(za);
    if (!za)
        return {};
    // bytes refers into the caller's vector and is read only at zip_close, so it must not be a
    // copy made inside the loop.
    for (const auto &[name, bytes] : parts) {
        zip_source_t *part = zip_source_buffer(za, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        EXPECT_GE(zip_file_add(za, name, part, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(za), 0);
    return vtest::readFile(path);
}

// The template of a kind as an earlier release installed it.
QByteArray formerTemplate(CertificateKind kind) {
    // Reads a part from the program's resources; a missing one is reported under its name and
    // gives an empty array.
    auto part = [](const QString &name) {
        QFile f(u":/former/"_qs + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
        return f.readAll();
    };
    // Starts from the present template and exchanges two parts, the text and the styles, so the
    // other parts are today's. Both kinds share the same former styles.
    return withParts(vemb::builtInTemplate(kind),
                     {{"word/document.xml", part(kind == CertificateKind::Unit ? u"wcdwzs.xml"_qs : u"wcrzs.xml"_qs)},
                      {"word/styles.xml", part(u"styles.xml"_qs)}});
}

// Each test gets a directory of its own with both templates already installed, and the directory
// is removed with the fixture. Tests may therefore overwrite or delete templates freely.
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
        // Both lists are sorted before they are compared, since the order of the marks in the
        // document is not what is tested. Comparing lists rather than sets also finds a name that
        // occurs twice.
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
    // One template present and one gone: the second installation must supply the missing one and
    // leave the other alone, in a single call.
    ASSERT_TRUE(QFile::remove(path(u"wcrzs.docx"_qs)));
    ASSERT_TRUE(vemb::installTemplates(dir.path()));
    EXPECT_EQ(vtest::readFile(own), QByteArray("the installation's own"));
    EXPECT_EQ(vtest::readFile(path(u"wcrzs.docx"_qs)), vemb::builtInTemplate(CertificateKind::Completer));
}

TEST_F(Documents, AFilledDocumentHoldsTheTwelveValuesReadBackByOtherReaders) {
    for (const vemb::CertificateData &data : {unitData(), completerData()}) {
        SCOPED_TRACE(vemb::documentName(data.kind).toStdString());
        QString err;
        // The directory is given with a slash at its end here and without one elsewhere; the path
        // that comes back must be the same in both cases, which the comparison with path() below
        // checks.
        const auto saved = vemb::writeCertificateDocument(dir.path() + u'/', data, &err);
        ASSERT_TRUE(saved) << qPrintable(err);
        EXPECT_EQ(*saved, path(vemb::documentName(data.kind)));

        QProcess test;
        // With -t unzip reads every part and checks it against its checksum, so a damaged archive
        // gives an exit code other than 0.
        test.start(u"unzip"_qs, {u"-tq"_qs, *saved});
        ASSERT_TRUE(test.waitForFinished(30000));
        EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().constData();

        const auto texts = bookmarkTextsByStream(documentXml(*saved));
        // Fatal, like the count check in the loop, because at() throws for a name that is not
        // there.
        ASSERT_EQ(texts.size(), 12u);
        for (const auto &[name, value] : vemb::bookmarkValues(data)) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(texts.count(name));
            // The expected text is the bookmark form, not the raw field: " 第一完成单位 " goes in and
            // comes back without its blanks.
            EXPECT_EQ(texts.at(name), value);
        }
    }
    // The forms survive the round trip: blanks gone, tab, &, < and U+3000 kept.
    const auto unit = bookmarkTextsByStream(documentXml(path(u"wcdwzs1.docx"_qs)));
    // Written out here, because the loop above compares with bookmarkValues and would not notice a
    // mistake made there.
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
    // The filter asks for UTF-8 output, which the reading below depends on. The text file takes
    // the document's base name, hence wcdwzs1.txt.
    p.start(soffice, {u"--headless"_qs, u"--convert-to"_qs, u"txt:Text (encoded):UTF8"_qs, u"--outdir"_qs,
                      dir.path(), *saved});
    // Two minutes instead of the usual thirty seconds, as the whole office suite has to start.
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString text = QString::fromUtf8(vtest::readFile(path(u"wcdwzs1.txt"_qs)));
    // An empty value is contained in any text, so this says something only about the filled
    // places.
    for (const auto &[name, value] : vemb::bookmarkValues(unitData()))
        EXPECT_TRUE(text.contains(value)) << qPrintable(name);
}

TEST_F(Documents, AMissingBookmarkOrTemplateIsReportedAndNothingIsSaved) {
    // An older document stays as it was.
    const QString target = path(u"wcdwzs1.docx"_qs);
    vtest::writeFile(target, "older");
    // All bookmarks but one are there, so writing fails only if every name is checked before
    // anything is saved.
    vtest::writeFile(path(u"wcdwzs.docx"_qs), templateWithout(CertificateKind::Unit, u"wcdw4"_qs));
    QString err;
    EXPECT_FALSE(vemb::writeCertificateDocument(dir.path(), unitData(), &err));
    // The message must name the bookmark, so that whoever looks after the template knows what to
    // restore.
    EXPECT_TRUE(err.contains(u"wcdw4"_qs)) << qPrintable(err);
    EXPECT_EQ(vtest::readFile(target), QByteArray("older"));

    ASSERT_TRUE(QFile::remove(path(u"wcrzs.docx"_qs)));
    // Emptied between the attempts, so that a message left from the one before cannot satisfy the
    // next check.
    err.clear();
    EXPECT_FALSE(vemb::writeCertificateDocument(dir.path(), completerData(), &err));
    EXPECT_TRUE(err.contains(u"wcrzs.docx"_qs)) << qPrintable(err);
    EXPECT_FALSE(QFileInfo::exists(path(u"wcrzs1.docx"_qs)));

    // A file that is not a document.
    vtest::writeFile(path(u"wcrzs.docx"_qs), "not a zip");
    err.clear();
    EXPECT_FALSE(vemb::writeCertificateDocument(dir.path(), completerData(), &err));
    // Only that something is reported is fixed here, not the wording.
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(u"wcrzs1.docx"_qs)));
    // Nothing else was left beside the documents.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(Documents, ASecondRunReplacesTheDocumentAndTheTwoKindsStayApart) {
    vemb::CertificateData first = unitData(), second = unitData();
    // Index 8 is fzjg: it follows vtitle, vitem_120 and the six wcdw places, which take 0 to 7.
    second.fields[8].second = u"另一个发证机关"_qs;
    ASSERT_TRUE(vemb::writeCertificateDocument(dir.path(), first));
    ASSERT_TRUE(vemb::writeCertificateDocument(dir.path(), completerData()));
    // The completer document is written between the two unit documents, so this run must replace
    // the first one and leave the one in between untouched.
    ASSERT_TRUE(vemb::writeCertificateDocument(dir.path(), second));
    EXPECT_EQ(bookmarkTextsByStream(documentXml(path(u"wcdwzs1.docx"_qs))).at(u"fzjg"_qs), u"另一个发证机关"_qs);
    EXPECT_EQ(bookmarkTextsByStream(documentXml(path(u"wcrzs1.docx"_qs))).at(u"vfzjg"_qs),
              u"北京市科学技术委员会"_qs);
}

// ---- the documents as an office suite lays them out -------------------------

// The longest values the tables hold, and a name of 15 (item_180) and a
// work unit of 40 (item_185).
using ctest::chars;
using ctest::kBody75;
using ctest::kNumber30;
using ctest::kTitle70;
using ctest::kUnit40;
using ctest::kUnit70;

// units says how many places are filled, from 1 to 6. The first gets 70 characters and the others
// 40, and the places after them are empty strings, so all twelve fields exist in every case.
vemb::CertificateData longUnitData(int units) {
    vemb::CertificateData d;
    d.kind = CertificateKind::Unit;
    d.hasRow = true;
    // The sentence is at its longest with a title of 70 characters and a region word of 20.
    d.fields = {{u"vtitle"_qs, u"　　经审查核实“"_qs + kTitle70 + u"”被确认为"_qs + chars("内蒙古自治区", 20) +
                                   u"科学技术成果，特发此证。"_qs},
                {u"vitem_120"_qs, kNumber30}};
    for (int i = 0; i < 6; ++i)
        d.fields.emplace_back(u"wcdw%1"_qs.arg(i + 1), i >= units ? u""_qs : i == 0 ? kUnit70 : kUnit40);
    d.fields.insert(d.fields.end(), {{u"fzjg"_qs, kBody75}, {u"year"_qs, u"2026"_qs}, {u"month"_qs, u"12"_qs},
                                     {u"day"_qs, u"31"_qs}});
    return d;
}

// Replaces values in place by name, so the order and the number of the fields stay those of
// completerData(). The date fields are not touched; month and day already have two digits.
vemb::CertificateData longCompleterData() {
    vemb::CertificateData d = completerData();
    for (auto &[name, value] : d.fields) {
        if (name == u"vitem_180"_qs || name == u"pitem_180"_qs)
            value = chars("欧阳", 15);
        else if (name == u"vcity"_qs)
            value = chars("内蒙古自治区", 20);
        else if (name == u"vitem_120"_qs)
            value = kNumber30;
        else if (name == u"vitem_3"_qs)
            value = kTitle70;
        else if (name == u"item_185"_qs)
            value = kUnit40;
        else if (name == u"vitem_187"_qs || name == u"vmax"_qs)
            value = u"99"_qs;
        else if (name == u"vfzjg"_qs)
            value = kBody75;
    }
    return d;
}

// An office suite and poppler's tools must be there where the run says so
// (CI, or tools/test); elsewhere their absence skips the test.
bool officeRequired() {
    // The two variables are read differently: CI must be exactly "true", while any text in
    // VEMB10_REQUIRE_OFFICE will do, even "0".
    return qEnvironmentVariable("CI") == u"true"_qs || !qEnvironmentVariableIsEmpty("VEMB10_REQUIRE_OFFICE");
}

// Runs a tool and returns what it printed. A tool that doesn't start, takes longer than ms,
// crashes or exits with another code than 0 is recorded as a failure and gives an empty string;
// the calling test goes on.
QString run(const QString &tool, const QStringList &args, int ms = 60000, const QStringList &env = {}) {
    QProcess p;
    if (!env.isEmpty()) {
        // The additions go on top of the present environment; a bare one would lack PATH and
        // whatever else the tool needs.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : env)
            e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
        p.setProcessEnvironment(e);
    }
    p.start(tool, args);
    if (!p.waitForFinished(ms) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << qPrintable(tool) << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString noBlanks(QString s) {
    // isSpace also covers line breaks, tabs and U+3000. A value and the text it is looked for in
    // must both go through here, or an indented or wrapped value would not be found.
    s.removeIf([](QChar c) { return c.isSpace(); });
    return s;
}

TEST_F(Documents, EveryStyleTheTemplatesUseIsDefinedAndEveryFontIsOneDebianHas) {
    for (CertificateKind kind : {CertificateKind::Unit, CertificateKind::Completer}) {
        SCOPED_TRACE(vemb::templateName(kind).toStdString());
        const QString docx = path(vemb::templateName(kind));
        std::set<QString> defined, used, fonts;
        // Definitions are taken only from the styles part, uses from both parts, as a style can
        // name another in w:basedOn or w:next. The sets are compared after both scans, so a style
        // may be used before it is defined.
        auto scan = [&](const QByteArray &xml, bool styles) {
            QXmlStreamReader r(xml);
            while (!r.atEnd()) {
                if (r.readNext() != QXmlStreamReader::StartElement)
                    continue;
                const QStringView n = r.qualifiedName();
                const auto val = r.attributes().value(u"w:val"_qs).toString();
                if (styles && n == u"w:style")
                    defined.insert(r.attributes().value(u"w:styleId"_qs).toString());
                if (n == u"w:pStyle" || n == u"w:rStyle" || n == u"w:tblStyle" || n == u"w:basedOn" || n == u"w:next")
                    used.insert(val);
                if (n == u"w:rFonts")
                    for (const auto &a : r.attributes())
                        fonts.insert(a.value().toString());
            }
            EXPECT_FALSE(r.hasError()) << qPrintable(r.errorString());
        };
        QProcess unzip;
        unzip.start(u"unzip"_qs, {u"-p"_qs, docx, u"word/styles.xml"_qs});
        ASSERT_TRUE(unzip.waitForFinished(30000));
        scan(unzip.readAllStandardOutput(), true);
        scan(documentXml(docx), false);
        // Without any used style the loop below would pass having compared nothing.
        ASSERT_FALSE(used.empty());
        for (const QString &s : used)
            EXPECT_TRUE(defined.count(s)) << "style " << qPrintable(s) << " is used but not defined";
        for (const QString &f : fonts)
            EXPECT_TRUE(f == u"AR PL UMing CN"_qs || f == u"AR PL UKai CN"_qs) << qPrintable(f);
    }
}

TEST_F(Documents, ATemplateAsAnEarlierReleaseInstalledItIsBroughtUpToDateAndAChangedOneKept) {
    for (CertificateKind kind : {CertificateKind::Unit, CertificateKind::Completer}) {
        SCOPED_TRACE(vemb::templateName(kind).toStdString());
        const QString tpl = path(vemb::templateName(kind));
        const QByteArray former = formerTemplate(kind);
        // Makes sure that the rebuilt template is recognised; otherwise the rest would only repeat
        // the case of a template that is kept.
        ASSERT_TRUE(vemb::isFormerBuiltInTemplate(kind, former));
        // The present template must not count as a former one, although it differs from it in just
        // two parts.
        EXPECT_FALSE(vemb::isFormerBuiltInTemplate(kind, vemb::builtInTemplate(kind)));
        vtest::writeFile(tpl, former);
        vemb::CertificateData d = kind == CertificateKind::Unit ? unitData() : completerData();
        // No separate installation runs here: writing a document is itself what brings the stored
        // template up to date, before it is filled.
        const auto saved = vemb::writeCertificateDocument(dir.path(), d);
        ASSERT_TRUE(saved);
        EXPECT_EQ(vtest::readFile(tpl), vemb::builtInTemplate(kind));
        // One of these two names occurs in a document made from the present template and neither
        // in one made from the former, so they show which template was really filled.
        EXPECT_TRUE(documentXml(*saved).contains("zsCell") || documentXml(*saved).contains("zsLine"));

        // Changed by the installation (here one word of its text): its own.
        vtest::writeFile(tpl, former);
        QByteArray xml = documentXml(tpl);
        // If the word were not there, the replacement would do nothing and the template would
        // still be a former one.
        ASSERT_TRUE(xml.contains("（发证机关）"));
        xml.replace("（发证机关）", "（发证单位）");
        const QByteArray changed = withParts(former, {{"word/document.xml", xml}});
        EXPECT_FALSE(vemb::isFormerBuiltInTemplate(kind, changed));
        vtest::writeFile(tpl, changed);
        ASSERT_TRUE(vemb::writeCertificateDocument(dir.path(), d));
        EXPECT_EQ(vtest::readFile(tpl), changed);
        // The second document has the same name as the first, so saved now leads to the one made
        // from the changed template.
        EXPECT_FALSE(documentXml(*saved).contains("zsCell") || documentXml(*saved).contains("zsLine"));
    }
}

TEST_F(Documents, TheParagraphsOfUnusedUnitPlacesAreLeftOutAndTheirBookmarksKept) {
    // Two patterns, because a paragraph's tag may or may not carry attributes. Searching for
    // "<w:p" alone would also count w:pPr and w:pStyle.
    auto paragraphs = [](const QByteArray &xml) { return xml.count("<w:p>") + xml.count("<w:p "); };
    const QByteArray tpl = documentXml(path(u"wcdwzs.docx"_qs));
    struct Case {
        int units;
        qsizetype leftOut;
    };
    // Six places less the filled ones: one unit leaves out five paragraphs, six units none.
    for (const Case c : {Case{1, 5}, Case{2, 4}, Case{6, 0}}) {
        SCOPED_TRACE(c.units);
        vemb::CertificateData d = longUnitData(c.units);
        QString err;
        const auto saved = vemb::writeCertificateDocument(dir.path(), d, &err);
        ASSERT_TRUE(saved) << qPrintable(err);
        const QByteArray xml = documentXml(*saved);
        EXPECT_EQ(paragraphs(xml), paragraphs(tpl) - c.leftOut);
        const std::map<QString, QString> texts = bookmarkTextsByStream(xml);
        // The paragraphs are gone but all twelve marks must remain, so those of the unused places
        // have to end up somewhere else in the document.
        EXPECT_EQ(texts.size(), 12u);
        EXPECT_EQ(texts.at(u"wcdw1"_qs), kUnit70);
        EXPECT_EQ(texts.at(u"wcdw6"_qs), c.units == 6 ? kUnit40 : u""_qs);
    }
    // The completer document keeps all its paragraphs, an empty work unit too.
    const auto saved = vemb::writeCertificateDocument(dir.path(), completerData());
    ASSERT_TRUE(saved);
    // item_185 is null in completerData(), so this holds the difference between the two kinds: an
    // empty value alone does not remove a paragraph.
    EXPECT_EQ(paragraphs(documentXml(*saved)), paragraphs(documentXml(path(u"wcrzs.docx"_qs))));
}

// Both documents, filled with short values, with one to six of the longest
// units and with the longest of everything, converted by LibreOffice: one
// page each, every filled value on it.
TEST_F(Documents, BothDocumentsFitOnePageAsLibreOfficeLaysThemOut) {
    // All three tools are looked for before any work is done; FAIL and GTEST_SKIP both leave the
    // test at the first one that is missing.
    for (const char *tool : {"soffice", "pdfinfo", "pdftotext"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            if (officeRequired())
                FAIL() << tool << " is not installed (tools/deps --test installs it)";
            GTEST_SKIP() << tool << " is not installed";
        }
    struct Case {
        QString name;
        vemb::CertificateData data;
    };
    std::vector<Case> cases{{u"unit-plain"_qs, unitData()}, {u"completer-plain"_qs, completerData()},
                            {u"completer-full"_qs, longCompleterData()}};
    // With the three above this makes nine documents. Each number of units has a case of its own,
    // since the paragraphs left out change how the page fills.
    for (int n = 1; n <= 6; ++n)
        cases.push_back({u"unit-full-%1"_qs.arg(n), longUnitData(n)});

    QTemporaryDir out, home;
    ASSERT_TRUE(out.isValid() && home.isValid());
    QStringList files;
    for (const Case &c : cases) {
        QString err;
        const auto saved = vemb::writeCertificateDocument(dir.path(), c.data, &err);
        ASSERT_TRUE(saved) << qPrintable(err);
        const QString file = out.filePath(c.name + u".docx"_qs);
        // Each kind is written under one fixed name, so the next case would replace this document.
        // The copy takes the case's name, which also becomes the name of its PDF.
        ASSERT_TRUE(QFile::copy(*saved, file));
        files << file;
    }
    // One conversion for all, with a profile of its own.
    run(u"soffice"_qs, QStringList{u"--headless"_qs, u"--convert-to"_qs, u"pdf"_qs, u"--outdir"_qs, out.path()} + files,
        300000, {u"HOME="_qs + home.path()});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString pdf = out.filePath(c.name + u".pdf"_qs);
        // Checked for each document, as a single conversion handles all of them and could leave
        // one out.
        ASSERT_TRUE(QFileInfo::exists(pdf));
        const QString info = run(u"pdfinfo"_qs, {pdf});
        // The line break in the pattern belongs to the test: without it "Pages: 12" would match as
        // well.
        EXPECT_TRUE(info.contains(QRegularExpression(u"Pages:\\s+1\\n"_qs))) << qPrintable(info);
        // In the order the text is drawn (a value broken over lines stays
        // in one piece, a hyphen at a line's end stays too), without blanks.
        const QString text = noBlanks(run(u"pdftotext"_qs, {u"-raw"_qs, pdf, u"-"_qs}));
        for (const auto &[name, value] : vemb::bookmarkValues(c.data)) {
            const QString v = noBlanks(value);
            // The whole text is printed on failure, which shows whether the value was cut off or
            // is missing altogether.
            EXPECT_TRUE(text.contains(v)) << qPrintable(name) << " " << qPrintable(v) << "\n" << qPrintable(text);
        }
        // The labels around the bookmarks belong to both templates and must survive the filling.
        for (const char *fixed : {"发证机关：", "发证日期："})
            EXPECT_TRUE(text.contains(QString::fromUtf8(fixed))) << fixed;
    }
}

} // namespace
