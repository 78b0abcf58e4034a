// The program itself, started as a process by the signal tests. Once the
// window is shown it starts the job named by Z7_TEST_START ("log", or
// "update:" and an image file) and says so on standard output.
#include "app/appcore.h"
#include "app/program.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    return z7::runProgram(argc, argv, [](z7::AppCore &core, z7::TfrmMain &) {
        const QByteArray start = qgetenv("Z7_TEST_START");
        if (start == "log")
            core.modem().logDownload().start();
        else if (start.startsWith("update:"))
            core.modem().firmware().startUpdate(QString::fromLocal8Bit(start.mid(7)));
        std::printf("started\n");
        std::fflush(stdout);
    });
}
