/*
 * Passes the command line to runProgram and returns its exit code.
 */
#include "app/program.h"

int main(int argc, char *argv[])
{
    return z7::runProgram(argc, argv);
}
