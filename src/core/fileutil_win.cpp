#include "core/fileutil.h"

#include <io.h>
#include <windows.h>

namespace z7 {

bool lockExclusively(QFile &file)
{
    if (!file.isOpen())
        return false;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    // A lock on Windows keeps every other handle from the bytes it covers;
    // one byte far beyond any file's end refuses only a second lock.
    OVERLAPPED farAway{};
    farAway.Offset = 0xFFFFFFFE;
    farAway.OffsetHigh = 0x7FFFFFFF;
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &farAway);
}

} // namespace z7
