/*
 * Default block send: write() gets the whole block, or 0 is returned when closed or empty.
 */
#include "link/transport.h"

namespace z7 {

qint32 Transport::writeBlock(const char *data, qint32 size, bool &counted)
{
    counted = true;
    if (size <= 0 || !isOpen())
        return 0;
    write(QByteArray(data, size));
    return size;
}

} // namespace z7
