#include "runtime/instancelock.h"

#include "runtime/fileops.h"

#include <QLockFile>

namespace rt {

InstanceLock::InstanceLock(const QString &appDir)
    : m_path(joinPath(appDir, QStringLiteral("vemb10.lock"))),
      m_lock(std::make_unique<QLockFile>(m_path)) {
    m_lock->setStaleLockTime(0);   // only a dead holder's lock is stale
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::tryLock() {
    if (m_lock->isLocked())
        return true;
    if (m_lock->tryLock(0))
        return true;
    // A lock left by a process that no longer runs is taken over.
    if (m_lock->error() == QLockFile::LockFailedError && m_lock->removeStaleLockFile())
        return m_lock->tryLock(0);
    return false;
}

} // namespace rt
