// Feeds a 512-byte server-status subnegotiation (MSSP) to the Telnet library
// straight ("library") or through the client's protocol ("client"). Run
// under valgrind: the library reads one byte past such a list, which the
// sanitizers cannot see in a library built without them; the client must
// keep the list away from it.
#include "link/telnetclient.h"

#include <libtelnet.h>

#include <cstring>

namespace {

QByteArray statusList()
{
    QByteArray list("\x01NAME\x02", 6);
    list += QByteArray(512 - list.size(), 'x');
    return QByteArray("\xff\xfa\x46", 3) + list + QByteArray("\xff\xf0", 2) + "after";
}

void ignore(telnet_t *, telnet_event_t *, void *)
{
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray stream = statusList();
    if (argc > 1 && std::strcmp(argv[1], "library") == 0) {
        static const telnet_telopt_t none[] = {{-1, 0, 0}};
        telnet_t *telnet = telnet_init(none, ignore, 0, nullptr);
        telnet_recv(telnet, stream.constData(), static_cast<size_t>(stream.size()));
        telnet_free(telnet);
        return 0;
    }
    QByteArray data;
    z7::TelnetProtocol telnet;
    telnet.onData = [&data](QByteArrayView d) { data += d.toByteArray(); };
    telnet.receive(stream);
    return data == "after" ? 0 : 1;
}
