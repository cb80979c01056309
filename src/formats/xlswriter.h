#pragma once
// A worksheet written as an Excel 97 workbook (BIFF8 records in an OLE2
// compound document), the spreadsheet form of the runtime's save.  Excel,
// LibreOffice and WPS open it as a worksheet under a ".xls" name.
//
// One sheet.  Text is kept in the workbook's shared string table as UTF-16,
// so Chinese needs no code page; numbers are stored as numbers, dates as
// date serials shown "yyyy-mm-dd".  A cell that is never set stays empty.
// Rows and columns count from 0.

#include <QDate>
#include <QString>
#include <QVariant>

#include <map>

namespace rt {

class XlsWriter {
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxTextLength = 32767;   // UTF-16 units in one cell

    // The sheet's name: at most 31 characters, none of [ ] : * ? / \.
    explicit XlsWriter(const QString &sheetName = QStringLiteral("Sheet1"));

    // Each returns false, with the reason in error(), for a cell outside the
    // sheet, a text too long for a cell or a number that is not finite.
    // Empty text and a null value leave the cell empty.
    bool setText(int row, int column, const QString &text);
    bool setNumber(int row, int column, double value);
    bool setDate(int row, int column, const QDate &date);
    // Strings as text, numbers as numbers, dates as dates, null as empty.
    bool setValue(int row, int column, const QVariant &value);
    void clear(int row, int column);

    // The number of rows and columns in use (last used index + 1).
    int rowCount() const;
    int columnCount() const;

    // The BIFF8 workbook stream (what the compound document carries as
    // "Workbook").
    QByteArray workbookStream() const;
    // The whole .xls file.  Empty with error() set when the container cannot
    // be made.
    QByteArray toBytes() const;
    // Writes the file through a temporary file and a rename, so an older
    // file of that name survives a failed save.
    bool save(const QString &path);

    QString sheetName() const { return m_sheetName; }
    QString error() const { return m_error; }

private:
    enum class Kind { Text, Number, Date };
    struct Cell {
        Kind kind = Kind::Text;
        QString text;
        double number = 0;
    };
    bool inSheet(int row, int column) const;
    bool place(int row, int column, Cell cell);

    QString m_sheetName;
    std::map<std::pair<int, int>, Cell> m_cells;   // (row, column)
    mutable QString m_error;
};

} // namespace rt
