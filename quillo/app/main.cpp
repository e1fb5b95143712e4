/*
 * Hands the command line to runApp and returns its result.
 */
#include "quillo/app/RunApp.h"

int main(int argc, char** argv)
{
    return quillo::app::runApp(argc, argv);
}
