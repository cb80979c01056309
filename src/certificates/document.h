#pragma once
// The certificates as word-processor documents.  The project's own .docx
// templates (wcdwzs.docx for the unit certificate, wcrzs.docx for the
// completer certificate) lie in the application directory; each carries
// the twelve bookmarks of its certificate.  Filling one replaces the text
// of every bookmark with its value by editing word/document.xml, and the
// document (wcdwzs1.docx, wcrzs1.docx) is saved in the application
// directory in one step: either complete or not at all.

#include "certificates/certificate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vemb {

QString templateName(CertificateKind kind);   // "wcdwzs.docx", "wcrzs.docx"
QString documentName(CertificateKind kind);   // "wcdwzs1.docx", "wcrzs1.docx"

// The project's own template of a certificate, as .docx bytes.
QByteArray builtInTemplate(CertificateKind kind);
// Whether a .docx is the project's template of the kind exactly as an
// earlier release installed it (which a document run brings up to date).
bool isFormerBuiltInTemplate(CertificateKind kind, const QByteArray &docx);
// Writes the templates that dir does not hold yet (a fresh installation).
bool installTemplates(const QString &dir, QString *err = nullptr);

// The bookmark names of a .docx, in document order; nullopt with err when
// the file is not a readable document.
std::optional<QStringList> documentBookmarks(const QByteArray &docx, QString *err = nullptr);
// The text of each bookmark of a .docx (what lies between its start and
// its end), by name.
std::optional<std::vector<std::pair<QString, QString>>> bookmarkTexts(const QByteArray &docx,
                                                                      QString *err = nullptr);

// Fills the bookmarks of a template: nullopt with err naming what is
// missing when the document lacks a bookmark (none is filled then) or cannot
// be read.  The paragraph of a bookmark named in leaveOutWhenEmpty that is
// filled with "" is left out when nothing else prints in it; its bookmark
// stays, empty, at the end of the paragraph before.
std::optional<QByteArray> fillBookmarks(const QByteArray &docx,
                                        const std::vector<std::pair<QString, QString>> &values,
                                        QString *err = nullptr, const QStringList &leaveOutWhenEmpty = {});

// The bookmarks whose paragraphs a certificate leaves out when empty: the
// unit certificate's unit places past the first.
QStringList leftOutWhenEmpty(CertificateKind kind);

// One document run: reads the template of the data's kind from dir (a
// template an earlier release installed and nobody changed is first
// replaced by today's), fills it and saves it there under the document's
// name, replacing an older one only once the new one is complete.  The
// saved path, or nullopt with err.
std::optional<QString> writeCertificateDocument(const QString &dir, const CertificateData &data,
                                                QString *err = nullptr);

// Opening a saved document with the desktop's default application.  The
// program installs the desktop's opener at start-up; without one nothing is
// opened and the answer is false (tests install their own).
using DocumentOpener = std::function<bool(const QString &path)>;
DocumentOpener setDocumentOpener(DocumentOpener opener);
bool openDocument(const QString &path);

} // namespace vemb
