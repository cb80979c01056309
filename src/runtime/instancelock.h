#pragma once
// One running instance per application directory.  Two processes on one
// database file would let a restore or an initialisation pull the file from
// under the other, so a second start is refused.

#include <QString>
#include <memory>

class QLockFile;

namespace rt {

class InstanceLock {
public:
    explicit InstanceLock(const QString &appDir);
    ~InstanceLock();
    // True when this process now holds the lock.
    bool tryLock();
    QString lockFilePath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace rt
