#pragma once
// Rows of the unit registry for the tests: the own unit, subordinate units
// and achievement rows that carry a unit code.

#include "support/fixtures.h"

#include <QString>
#include <QVariant>

namespace utest {

inline void storeOwnUnit(vtest::TempInstallation &inst, const QString &code, const QString &level,
                         const QString &name = QStringLiteral("本单位")) {
    inst.exec(QStringLiteral("delete from userid"));
    inst.exec(QStringLiteral("insert into userid (unit_code, unit_name, unit_addr, unit_zip, unit_city, unit_bw, "
                             "unit_level, unit_tel, unit_checker, unit_email) values (?, ?, '北京市海淀区', '100081', "
                             "'11', '001', ?, '010-62345678', '张审核', 'unit@example.cn')"),
              {code, name, level});
}

inline void storeSubordinate(vtest::TempInstallation &inst, const QString &code, const QString &name, int no,
                             const QString &flag = QStringLiteral("0")) {
    inst.exec(QStringLiteral("insert into userlist (unit_code, unit_name, unit_addr, unit_zip, unit_checker, "
                             "unit_email, unit_tel, unit_lrbz, unit_no) values (?, ?, ?, '200000', '李审核', "
                             "'sub@example.cn', '021-1234', ?, ?)"),
              {code, name, name + QStringLiteral("地址"), flag, no});
}

// An achievement row owned by the unit with that code.
inline void storeAchievement(vtest::TempInstallation &inst, const QString &code, const QString &no) {
    inst.exec(QStringLiteral("insert into vemb (item_4, item_dqdm) values (?, ?)"), {no, code});
}

} // namespace utest
