/*
 * Hands the command line to runProgram() and returns its result as the exit code.
 */
#include "program/RunProgram.h"

int main(int argc, char** argv)
{
    return sorvaline::runProgram(argc, argv);
}
