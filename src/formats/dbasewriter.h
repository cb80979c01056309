#pragma once
// The dBASE form of a table: a dBASE III .dbf file, with a dBASE III .dbt
// memo file when the table has memo fields (version byte 0x83, else 0x03).
//
// Texts are GBK, and the header's language-driver byte says so (0x7A, code
// page 936), so that readers decode them without being told.  Field names
// hold at most 10 characters (the format's limit).  Field kinds:
//
//   C(n)    text, left-aligned, blank-padded to n bytes; a longer value is cut
//           on a character boundary and the cut is reported
//   N(n,d)  number, right-aligned, d decimals; null is all blanks; a number
//           that does not fit n is refused
//   D       date as YYYYMMDD; null is eight blanks
//   M       memo: the number of its first block in the .dbt, right-aligned in
//           ten bytes; an empty or null memo is ten blanks and takes no block.
//           Line ends are written as CR LF; each memo ends with 0x1A 0x1A and
//           fills whole 512-byte blocks
//
// A field name, a value, the header and the record count are written as the
// file grows; the file is complete only after finish().  The store's SaveAs
// in dBASE form writes through this class too.

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>

#include <vector>

namespace rt {

struct DbaseField {
    QString name;     // at most 10 ASCII characters
    char type = 'C';  // 'C', 'N', 'D' or 'M'
    int length = 0;   // bytes (C, N); D is 8 and M 10 whatever is given
    int decimals = 0; // N only
};

// A text value that did not fit its field and was cut.
struct DbaseCut {
    long record = 0;   // 1-based
    int field = 0;     // 0-based
    QString fieldName;
    qsizetype bytes = 0;   // the value's GBK length before the cut
};

inline constexpr unsigned char kDbaseLanguageGbk = 0x7A;

// A field list as a name cut to 10 characters and made unique against the
// names before it (a clash gets a number in its last characters).
QString dbaseFieldName(const QString &column, const std::vector<DbaseField> &before);

class DbaseWriter {
public:
    explicit DbaseWriter(std::vector<DbaseField> fields, QDate stamp = QDate::currentDate());
    ~DbaseWriter();
    DbaseWriter(const DbaseWriter &) = delete;
    DbaseWriter &operator=(const DbaseWriter &) = delete;

    const std::vector<DbaseField> &fields() const { return m_fields; }
    bool hasMemo() const { return m_hasMemo; }
    int recordLength() const { return m_recordLength; }
    int headerLength() const { return m_headerLength; }

    // Creates the files (the .dbt only when there are memo fields).  False
    // with error() set.
    bool open(const QString &dbfPath, const QString &dbtPath = QString());
    // One record: values in field order as text, a null QString for null.
    // Numbers are plain decimals, dates "YYYY-MM-DD".  False when a value is
    // refused (not GBK, a number too wide, a memo holding 0x1A) or a write
    // fails; nothing of the record is then written.
    bool addRecord(const std::vector<QString> &values);
    bool finish();
    // Removes what open() created (after a failure).
    void discard();

    long records() const { return m_records; }
    const std::vector<DbaseCut> &cuts() const { return m_cuts; }
    const QString &error() const { return m_error; }
    // The refused field of the last failed record (-1: none, a write failed).
    int errorField() const { return m_errorField; }

private:
    bool flush();
    bool fail(int field, const QString &why);

    std::vector<DbaseField> m_fields;
    QDate m_stamp;
    bool m_hasMemo = false;
    int m_recordLength = 1;
    int m_headerLength = 0;
    QFile m_dbf;
    QFile m_dbt;
    QByteArray m_buf;
    QByteArray m_memoBuf;
    quint32 m_nextBlock = 1;
    long m_records = 0;
    std::vector<DbaseCut> m_cuts;
    QString m_error;
    int m_errorField = -1;
};

// The longest prefix of GBK bytes that ends on a character boundary and is
// at most n bytes long.
qsizetype gbkCutLength(const QByteArray &gbk, qsizetype n);

} // namespace rt
