/*
 * Makes a finished certificate from a .docx template by editing its XML in memory. readZip unpacks
 * the archive into a list of members, parseDocument loads the body, fillBookmarks rewrites the
 * bookmarks in that tree and writeZip packs the list again, so filling works on bytes alone and
 * writeCertificateDocument does the file work around it. Failures of these steps travel up as
 * nullopt or false, and err may be null. The pugixml nodes passed between the helpers are handles
 * into the parsed tree: they hold only while the document lives and their node has not been
 * removed. The installed opener is the only state kept between calls.
 */
#include "certificates/document.h"

#include "runtime/fileops.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>
#include <zip.h>

#include <cstring>
#include <memory>
#include <string>

namespace vemb {
namespace {

const char *const kDocumentPart = "word/document.xml";

// One member, uncompressed. The name is matched exactly, including case and folder.
struct ZipEntry {
    std::string name;
    QByteArray bytes;
};

// Every member of a zip held in memory, in archive order.
std::optional<std::vector<ZipEntry>> readZip(const QByteArray &bytes, QString *err) {
    zip_error_t ze;
    zip_error_init(&ze);
    // The source reads straight from the caller's buffer (the 0 means libzip does not free it), so
    // bytes must outlive the archive. Each member is copied out before the function returns.
    zip_source_t *src = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &ze);
    if (!src) {
        if (err)
            *err = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return std::nullopt;
    }
    zip_t *za = zip_open_from_source(src, ZIP_RDONLY, &ze);
    if (!za) {
        if (err)
            *err = QStringLiteral("不是有效的文档（%1）").arg(QString::fromUtf8(zip_error_strerror(&ze)));
        // A failed open leaves the source with the caller, so it is freed here; after a successful
        // open the archive owns it.
        zip_source_free(src);
        zip_error_fini(&ze);
        return std::nullopt;
    }
    zip_error_fini(&ze);
    std::vector<ZipEntry> out;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The size comes from the archive's own directory and decides the allocation below, so it
        // must be present and at most 64 MiB (67,108,864 bytes) for each member. One member over
        // the limit refuses the whole document.
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > 64u * 1024 * 1024) {
            if (err)
                *err = QStringLiteral("文档中有不能读取的部分");
            zip_close(za);
            return std::nullopt;
        }
        ZipEntry e;
        e.name = st.name;
        e.bytes.resize(static_cast<qsizetype>(st.size));
        zip_file_t *f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        // A short read counts as a failure too; otherwise the tail of the resized buffer would
        // pass for content.
        const bool ok = f && zip_fread(f, e.bytes.data(), st.size) == static_cast<zip_int64_t>(st.size);
        if (f)
            zip_fclose(f);
        if (!ok) {
            if (err)
                *err = QStringLiteral("文档的 %1 部分不能读取").arg(QString::fromUtf8(e.name.c_str()));
            zip_close(za);
            return std::nullopt;
        }
        out.push_back(std::move(e));
    }
    // The archive was only read, so it is closed without any attempt to write.
    zip_discard(za);
    return out;
}

// The members packed into a zip in memory; with a time, every member
// carries it (the built-in templates come out the same every time).
std::optional<QByteArray> writeZip(const std::vector<ZipEntry> &entries, QString *err, time_t mtime = 0) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t *buf = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!buf) {
        zip_error_fini(&ze);
        return std::nullopt;
    }
    // zip_open_from_source takes over one reference and zip_close releases it. This extra one
    // keeps the buffer alive so that the packed bytes can be read back after the close.
    zip_source_keep(buf);
    zip_t *za = zip_open_from_source(buf, ZIP_TRUNCATE, &ze);
    zip_error_fini(&ze);
    auto fail = [&](const QString &why) -> std::optional<QByteArray> {
        if (err)
            *err = why;
        if (za)
            zip_discard(za);
        zip_source_free(buf);
        return std::nullopt;
    };
    if (!za)
        return fail(QStringLiteral("不能建立文档"));
    for (const ZipEntry &e : entries) {
        // The member's bytes are not copied here: libzip reads them during zip_close, so entries
        // must stay unchanged until then.
        zip_source_t *s = zip_source_buffer(za, e.bytes.constData(), static_cast<zip_uint64_t>(e.bytes.size()), 0);
        const zip_int64_t index = s ? zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // Only a successful zip_file_add takes over the source; after a failed one it still
            // has to be freed here.
            if (s)
                zip_source_free(s);
            return fail(QStringLiteral("不能写入文档的 %1 部分").arg(QString::fromUtf8(e.name.c_str())));
        }
        // With mtime 0 the time is left to libzip.
        if (mtime)
            zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), mtime, 0);
    }
    // The packing itself happens here, so errors in any member can first show at this point. A
    // failed close leaves the archive open, which is why fail still discards it.
    if (zip_close(za) != 0)
        return fail(QStringLiteral("不能写入文档：%1").arg(QString::fromUtf8(zip_strerror(za))));
    // The successful close has freed the archive; the null keeps fail from discarding it a second
    // time.
    za = nullptr;
    QByteArray out;
    if (zip_source_open(buf) == 0) {
        // Seeking to the end and asking for the position gives the packed size; the read then
        // starts again from 0.
        zip_source_seek(buf, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buf);
        zip_source_seek(buf, 0, SEEK_SET);
        if (size >= 0) {
            out.resize(static_cast<qsizetype>(size));
            if (zip_source_read(buf, out.data(), static_cast<zip_uint64_t>(size)) != size)
                out.clear();
        }
        zip_source_close(buf);
    }
    zip_source_free(buf);
    if (out.isEmpty())
        return fail(QStringLiteral("不能写入文档"));
    return out;
}

// An absent resource and an empty one both give empty bytes, which builtInTemplate takes as a
// missing part.
QByteArray resource(const char *name) {
    QFile f(QStringLiteral(":/templates/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The document part of a .docx, parsed with its blank text kept.
bool parseDocument(const std::vector<ZipEntry> &entries, pugi::xml_document &doc, size_t *index, QString *err) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name != kDocumentPart)
            continue;
        // load_buffer works on a copy, so the entry's bytes may be replaced later while the tree
        // is in use. Keeping the declaration as a node lets the save write it back as it was.
        const pugi::xml_parse_result r =
            doc.load_buffer(entries[i].bytes.constData(), static_cast<size_t>(entries[i].bytes.size()),
                            pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration,
                            pugi::encoding_utf8);
        if (!r) {
            if (err)
                *err = QStringLiteral("文档内容不能读取：%1").arg(QString::fromUtf8(r.description()));
            return false;
        }
        // The position tells fillBookmarks which member to replace; callers that only read pass
        // null.
        if (index)
            *index = i;
        return true;
    }
    if (err)
        *err = QStringLiteral("文档中没有正文（word/document.xml）");
    return false;
}

// Walks depth first, so the starts come out in document order at whatever depth they lie, for
// instance inside table cells.
void collectStarts(pugi::xml_node node, std::vector<pugi::xml_node> &out) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (std::strcmp(c.name(), "w:bookmarkStart") == 0)
            out.push_back(c);
        else
            collectStarts(c, out);
    }
}

QString nameOf(pugi::xml_node start) { return QString::fromUtf8(start.attribute("w:name").value()); }

// The end of a bookmark: a later sibling of its start with the same id (the
// templates keep every bookmark inside one paragraph).
pugi::xml_node endOf(pugi::xml_node start) {
    // Ids are compared as text. A bookmark that ends in another paragraph has no matching sibling
    // and gives a null node, which fillBookmarks reports as broken.
    const char *id = start.attribute("w:id").value();
    for (pugi::xml_node n = start.next_sibling(); n; n = n.next_sibling())
        if (std::strcmp(n.name(), "w:bookmarkEnd") == 0 && std::strcmp(n.attribute("w:id").value(), id) == 0)
            return n;
    return {};
}

// Reads a subtree as the text it prints, the reverse of what replaceText writes: the value "A",
// tab, "B" is stored as w:t, w:tab, w:t and reads back the same. Text outside w:t, such as the
// whitespace between elements, does not count.
void textOf(pugi::xml_node n, QString &out) {
    if (std::strcmp(n.name(), "w:t") == 0) {
        out += QString::fromUtf8(n.text().get());
        return;
    }
    if (std::strcmp(n.name(), "w:tab") == 0) {
        out += u'\t';
        return;
    }
    if (std::strcmp(n.name(), "w:br") == 0) {
        out += u'\n';
        return;
    }
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        textOf(c, out);
}

// Replaces what lies between a bookmark's start and end by one run holding
// the value, in the look of the first run that was there.
void replaceText(pugi::xml_node start, pugi::xml_node end, const QString &value) {
    pugi::xml_node look;
    for (pugi::xml_node n = start.next_sibling(); n && n != end;) {
        // The next sibling is taken first, because removing n makes its handle useless.
        pugi::xml_node next = n.next_sibling();
        // A run without w:rPr leaves look null, so the first run that does carry properties
        // supplies them.
        if (!look && std::strcmp(n.name(), "w:r") == 0)
            look = n.child("w:rPr");
        // The run that holds look must survive the loop, since look is a handle into it; it goes
        // once its properties are copied. While look is null its parent is null too, and the node
        // is removed.
        if (n != look.parent())
            start.parent().remove_child(n);
        n = next;
    }
    pugi::xml_node run = start.parent().insert_child_after("w:r", start);
    if (look) {
        pugi::xml_node old = look.parent();
        // w:rPr has to stand first in a run, so it is copied before any text is added. An empty
        // value leaves a run with this look and no text.
        run.append_copy(look);
        start.parent().remove_child(old);
    }
    // Tabs and line breaks have elements of their own; other control
    // characters cannot stand in XML and are left out.
    QString chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        pugi::xml_node t = run.append_child("w:t");
        // Without this attribute a word processor may drop blanks at the ends of the text.
        t.append_attribute("xml:space") = "preserve";
        t.text().set(chunk.toUtf8().constData());
        chunk.clear();
    };
    // A character outside the basic plane takes two QChars. Both pass the test below and nothing
    // flushes between them, so the pair reaches toUtf8 whole.
    for (QChar c : value) {
        if (c == u'\t' || c == u'\n') {
            flush();
            run.append_child(c == u'\t' ? "w:tab" : "w:br");
        } else if (c.unicode() >= 0x20 || c == u'\r') {
            // A carriage return is dropped and its line feed makes the break, so "A\r\nB" becomes
            // A, one w:br, B.
            if (c != u'\r')
                chunk += c;
        }
    }
    flush();
}

// The paragraph of an empty bookmark goes when nothing else prints in it;
// the bookmark itself stays, empty, at the end of the paragraph before.
void leaveOutParagraph(pugi::xml_node start, pugi::xml_node end) {
    pugi::xml_node para = start.parent();
    if (std::strcmp(para.name(), "w:p") != 0)
        return;
    QString text;
    // Paragraph properties are skipped because tab stops are w:tab elements as well and textOf
    // would count them as printed tabs. Blanks, tabs and breaks elsewhere do count, and keep the
    // paragraph.
    for (pugi::xml_node c = para.first_child(); c; c = c.next_sibling())
        if (std::strcmp(c.name(), "w:pPr") != 0)
            textOf(c, text);
    if (!text.isEmpty())
        return;
    // Takes the nearest earlier paragraph at the same level. The first paragraph has none and
    // stays, as its bookmark would have nowhere to go.
    pugi::xml_node before = para.previous_sibling("w:p");
    if (!before)
        return;
    // Copied before the paragraph is removed, because start and end belong to it and are of no use
    // afterwards.
    before.append_copy(start);
    before.append_copy(end);
    para.parent().remove_child(para);
}

// pugixml hands over its output in pieces, so each call appends.
struct StringWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void *data, size_t size) override {
        out.append(static_cast<const char *>(data), static_cast<qsizetype>(size));
    }
};

// Created on first use, so an opener can be installed however early the program does it. It starts
// empty, which openDocument answers with false.
DocumentOpener &opener() {
    static DocumentOpener o;
    return o;
}

// The parts of the templates that earlier releases installed, by their
// SHA-256: a template still exactly as installed then is the project's own
// and is brought up to date; one changed by the installation is its own
// and is kept.
struct FormerTemplate {
    CertificateKind kind;
    const char *document, *styles;
};
// The digests are in lower case, as toHex in sha256Of writes them; the comparison is exact.
constexpr FormerTemplate kFormerTemplates[] = {
    {CertificateKind::Unit, "4bc8a1706d96938a653ecea988591e18d3f5dd6375c554f88296659ad70c4560",
     "ed125e2e5c1bb69d9276fb0fad34fc6ef3f7159fd928e8f66865605a71ea40d6"},
    {CertificateKind::Completer, "8003cb3fbec1dfabcfb874d7462f41fa9feb104cec48f93139f0037b67477bef",
     "ed125e2e5c1bb69d9276fb0fad34fc6ef3f7159fd928e8f66865605a71ea40d6"},
};

// Hashes the unpacked member, so compression and member times do not matter. A member that is not
// there gives an empty result, which equals no entry of the table.
QByteArray sha256Of(const std::vector<ZipEntry> &entries, const char *name) {
    for (const ZipEntry &e : entries)
        if (e.name == name)
            return QCryptographicHash::hash(e.bytes, QCryptographicHash::Sha256).toHex();
    return {};
}

} // namespace

// Both the body and the styles must match one entry of the same kind, so a change to either makes
// the template the installation's own. Bytes that are no readable zip answer false, and
// fillBookmarks then reports the reason.
bool isFormerBuiltInTemplate(CertificateKind kind, const QByteArray &docx) {
    const auto entries = readZip(docx, nullptr);
    if (!entries)
        return false;
    const QByteArray document = sha256Of(*entries, kDocumentPart), styles = sha256Of(*entries, "word/styles.xml");
    for (const FormerTemplate &f : kFormerTemplates)
        if (f.kind == kind && document == f.document && styles == f.styles)
            return true;
    return false;
}

// With two units chosen, wcdw3 to wcdw6 come empty and their paragraphs can go. wcdw1 is not
// listed, so its paragraph stays even when it is empty.
QStringList leftOutWhenEmpty(CertificateKind kind) {
    if (kind == CertificateKind::Unit)
        return {QStringLiteral("wcdw2"), QStringLiteral("wcdw3"), QStringLiteral("wcdw4"), QStringLiteral("wcdw5"),
                QStringLiteral("wcdw6")};
    return {};
}

QString templateName(CertificateKind kind) {
    return kind == CertificateKind::Unit ? QStringLiteral("wcdwzs.docx") : QStringLiteral("wcrzs.docx");
}

QString documentName(CertificateKind kind) {
    return kind == CertificateKind::Unit ? QStringLiteral("wcdwzs1.docx") : QStringLiteral("wcrzs1.docx");
}

QByteArray builtInTemplate(CertificateKind kind) {
    std::vector<ZipEntry> parts = {
        {"[Content_Types].xml", resource("content_types.xml")},
        {"_rels/.rels", resource("rels.xml")},
        {"word/_rels/document.xml.rels", resource("document_rels.xml")},
        {"word/styles.xml", resource("styles.xml")},
        {"word/fontTable.xml", resource("font_table.xml")},
        {kDocumentPart, resource(kind == CertificateKind::Unit ? "wcdwzs.xml" : "wcrzs.xml")},
    };
    // One missing part gives no template at all, rather than an archive that a word processor
    // could not open properly.
    for (const ZipEntry &p : parts)
        if (p.bytes.isEmpty())
            return {};
    constexpr time_t kTemplateTime = 1577836800;   // 2020-01-01
    return writeZip(parts, nullptr, kTemplateTime).value_or(QByteArray());
}

bool installTemplates(const QString &dir, QString *err) {
    for (CertificateKind kind : {CertificateKind::Unit, CertificateKind::Completer}) {
        const QString target = rt::joinPath(dir, templateName(kind));
        // A file that is already there is left alone whatever it holds, so templates edited on the
        // spot survive and repeated calls are harmless. After a failure, a later call writes just
        // what is still missing.
        if (QFileInfo::exists(target))
            continue;
        const QByteArray bytes = builtInTemplate(kind);
        if (bytes.isEmpty()) {
            if (err)
                *err = QStringLiteral("证书模板 %1 不能生成").arg(templateName(kind));
            return false;
        }
        if (!rt::writeFileAtomically(target, bytes, err, false))
            return false;
    }
    return true;
}

std::optional<QStringList> documentBookmarks(const QByteArray &docx, QString *err) {
    auto entries = readZip(docx, err);
    if (!entries)
        return std::nullopt;
    pugi::xml_document doc;
    if (!parseDocument(*entries, doc, nullptr, err))
        return std::nullopt;
    std::vector<pugi::xml_node> starts;
    collectStarts(doc, starts);
    QStringList names;
    // A name that occurs twice in the document is listed twice.
    for (pugi::xml_node s : starts)
        names << nameOf(s);
    return names;
}

std::optional<std::vector<std::pair<QString, QString>>> bookmarkTexts(const QByteArray &docx, QString *err) {
    auto entries = readZip(docx, err);
    if (!entries)
        return std::nullopt;
    pugi::xml_document doc;
    if (!parseDocument(*entries, doc, nullptr, err))
        return std::nullopt;
    std::vector<pugi::xml_node> starts;
    collectStarts(doc, starts);
    std::vector<std::pair<QString, QString>> out;
    for (pugi::xml_node s : starts) {
        QString text;
        const pugi::xml_node end = endOf(s);
        // If no end is found among the siblings, the text runs to the end of the parent element.
        for (pugi::xml_node n = s.next_sibling(); n && n != end; n = n.next_sibling())
            textOf(n, text);
        out.emplace_back(nameOf(s), text);
    }
    return out;
}

// Works in three passes: find every bookmark, fill them all, then leave out empty paragraphs.
// Bookmarks of the template that values does not name are left as they are.
std::optional<QByteArray> fillBookmarks(const QByteArray &docx, const std::vector<std::pair<QString, QString>> &values,
                                        QString *err, const QStringList &leaveOutWhenEmpty) {
    auto entries = readZip(docx, err);
    if (!entries)
        return std::nullopt;
    pugi::xml_document doc;
    size_t index = 0;
    if (!parseDocument(*entries, doc, &index, err))
        return std::nullopt;
    std::vector<pugi::xml_node> starts;
    collectStarts(doc, starts);

    // Every bookmark is found before any is filled.
    std::vector<std::pair<pugi::xml_node, pugi::xml_node>> marks;
    QStringList missing, broken;
    for (const auto &[name, value] : values) {
        pugi::xml_node start;
        for (pugi::xml_node s : starts)
            if (nameOf(s) == name) {
                // When a name occurs more than once, the first in document order is filled.
                start = s;
                break;
            }
        if (!start) {
            missing << name;
            continue;
        }
        const pugi::xml_node end = endOf(start);
        if (!end)
            broken << name;
        // marks runs parallel to values, which the loops below rely on. A missing name adds no
        // pair and would shift the rest, but the function then returns before marks is used.
        marks.emplace_back(start, end);
    }
    if (!missing.isEmpty() || !broken.isEmpty()) {
        if (err) {
            QStringList why;
            if (!missing.isEmpty())
                why << QStringLiteral("缺少书签 %1").arg(missing.join(QStringLiteral("、")));
            if (!broken.isEmpty())
                why << QStringLiteral("书签 %1 不在一个段落之内").arg(broken.join(QStringLiteral("、")));
            *err = why.join(QStringLiteral("；"));
        }
        return std::nullopt;
    }
    for (size_t i = 0; i < values.size(); ++i)
        replaceText(marks[i].first, marks[i].second, values[i].second);
    // A separate pass, because a paragraph may hold several bookmarks and can be judged empty only
    // after all of them are filled. Where neighbouring paragraphs go in turn, each bookmark moves
    // to the nearest paragraph still there.
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].second.isEmpty() && leaveOutWhenEmpty.contains(values[i].first))
            leaveOutParagraph(marks[i].first, marks[i].second);

    StringWriter w;
    // Saved raw because indentation would add whitespace between the elements. The other members
    // go back into the archive with their bytes unchanged.
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    (*entries)[index].bytes = w.out;
    return writeZip(*entries, err);
}

std::optional<QString> writeCertificateDocument(const QString &dir, const CertificateData &data, QString *err) {
    const QString tpl = rt::joinPath(dir, templateName(data.kind));
    QFile f(tpl);
    if (!f.exists()) {
        if (err)
            *err = QStringLiteral("证书模板文件 %1 不存在。").arg(tpl);
        return std::nullopt;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (err)
            *err = QStringLiteral("证书模板文件 %1 不能读取：%2").arg(tpl, f.errorString());
        return std::nullopt;
    }
    QByteArray templateBytes = f.readAll();
    f.close();
    if (isFormerBuiltInTemplate(data.kind, templateBytes)) {
        // The project's template of an earlier release: today's replaces it
        // (the document is made from today's even when the file cannot be
        // replaced).
        templateBytes = builtInTemplate(data.kind);
        rt::writeFileAtomically(tpl, templateBytes, nullptr, false);
    }
    QString why;
    const std::optional<QByteArray> filled =
        fillBookmarks(templateBytes, bookmarkValues(data), &why, leftOutWhenEmpty(data.kind));
    if (!filled) {
        if (err)
            *err = QStringLiteral("证书模板文件 %1 不能使用：%2。").arg(tpl, why);
        return std::nullopt;
    }
    // The document has a name of its own, so filling never overwrites the template it was made
    // from.
    const QString target = rt::joinPath(dir, documentName(data.kind));
    if (!rt::writeFileAtomically(target, *filled, &why, false)) {
        if (err)
            *err = QStringLiteral("文档 %1 未能存储：%2").arg(target, why);
        return std::nullopt;
    }
    return target;
}

DocumentOpener setDocumentOpener(DocumentOpener o) {
    // The previous opener is handed back so that a caller can restore it later.
    DocumentOpener previous = std::move(opener());
    opener() = std::move(o);
    return previous;
}

// False means either that no opener is installed or that the opener itself reported failure.
bool openDocument(const QString &path) { return opener() ? opener()(path) : false; }

} // namespace vemb
