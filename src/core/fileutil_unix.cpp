/*
 * Asks flock for an exclusive lock, failing at once if it is held elsewhere.
 */
#include "core/fileutil.h"

#include <sys/file.h>

namespace z7 {

bool lockExclusively(QFile &file)
{
    return file.isOpen() && ::flock(file.handle(), LOCK_EX | LOCK_NB) == 0;
}

} // namespace z7
