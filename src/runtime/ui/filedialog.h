#pragma once
// The runtime's file-open dialog.  Every file choice of the system goes
// through GetFileOpenName, so that tests can answer it
// (setFileOpenHandler) without a screen.
//
// The filter is given as the system writes it, pairs of description and
// pattern separated by commas ("DB files(*.DB),*.DB"; several patterns of
// one pair separated by ";").  Names match the patterns regardless of case,
// as they did on the original platform: "*.DB" also shows "vemb10.db".

#include <QString>
#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace rt {

struct FileOpenRequest {
    QString title;
    QString extension;   // default extension, without the dot
    QString filter;      // as given by the caller
    QString nameFilter;  // the Qt form of filter (qtNameFilter)
    QString directory;   // folder the dialog starts in
};

// Shows the dialog.  Returns 1 when a file was chosen (pathName gets its
// full path, fileName its bare name) and 0 when it was cancelled (both
// empty).
int GetFileOpenName(const QString &title, QString &pathName, QString &fileName,
                    const QString &extension = QString(), const QString &filter = QString(),
                    QWidget *parent = nullptr);

// A handler answers with the chosen full path, or nullopt for Cancel.
using FileOpenHandler = std::function<std::optional<QString>(const FileOpenRequest &)>;
// Installs a handler and returns the previous one; an empty handler
// restores the real dialog.
FileOpenHandler setFileOpenHandler(FileOpenHandler handler);

// The dialog GetFileOpenName shows for a request (not yet shown).  The
// filter list shows each description as the caller wrote it, once; the
// case-blind patterns behind it stay out of sight.
QFileDialog *createFileOpenDialog(const FileOpenRequest &req, QWidget *parent = nullptr);

// Makes a file dialog Qt's own (not the desktop's) and shows its dates in
// the application's locale, as the rest of its texts are.
void localiseFileDialog(QFileDialog *dlg);

// "DB files(*.DB),*.DB" -> "DB files(*.DB) (*.[dD][bB])": the filter in
// QFileDialog's form with every letter of the patterns matched in either
// case.
QString qtNameFilter(const QString &runtimeFilter);

} // namespace rt
